// The card of the progress statements: one line per statement of every bill, each with the
// payment certificate and the short private-works statement, as PDF and as Word, the
// accounts register brought up to that statement, as PDF, Word and Excel, and the register's
// summary on that statement (measured works by price-list item, lump-sum works by category), as
// PDF and Word. Listed only while the
// accounting section is on and the project has the Italian profile.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { useEsportaDocumento, type FormatoDocumento } from './esportaDocumento';
import { caricaLineeSal, type LineaSal } from './lineeSal';
import { testiDocumento } from '../../lib/testiDocumento';

export function CartaSal({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const esporta = useEsportaDocumento();
  const linee = useSignal<LineaSal[]>([]);
  const piuComputi = useSignal(false);

  useCaricamento(
    () => caricaLineeSal(progetto.id),
    {
      applica: (v) => {
        linee.value = v.linee;
        piuComputi.value = v.computi > 1;
      },
      errore: false,
    },
    [progetto.id],
  );

  if (!sezioneVisibile(sezioni.value, 'contabilita') || !profiloMostraDocumento(progetto.profilo, 'sal')) return null;

  const bottone = (
    linea: LineaSal,
    nome: string,
    testo: string,
    formato: FormatoDocumento,
    comando: string,
    fatto: string,
  ) => (
    <button
      type="button"
      class="btn btn-sm"
      name={`sal-${comando}`}
      disabled={occupato}
      onClick={() =>
        void esporta({ nome, formato, comando, argomenti: { salId: linea.sal.id }, fatto })
      }
    >
      {testo}
    </button>
  );

  return (
    <CartaDocumento
      id="sal"
      titolo={t('elab.sal.tit')}
      pill={t('scheda.contabilita')}
      pillSempre
      descrizione={linee.value.length > 0 ? t('elab.sal.desc') : t('elab.sal.vuoto')}
      progetto={progetto}
    >
      {linee.value.map((linea) => {
        const numero = String(linea.sal.numero);
        const nomeSal = td('elab.file.sal', numero, linea.computo.titolo);
        const nomeBreve = td('elab.file.salPrivato', numero, linea.computo.titolo);
        const nomeRegistro = td('elab.file.registro', linea.computo.titolo, numero);
        const nomeSommario = td('elab.file.sommario', linea.computo.titolo, numero);
        return (
          <div class="elab-linea" data-sal={linea.sal.id} key={linea.sal.id}>
            <span class="elab-linea-nome">
              {t('elab.sal.n', numero)}
              {piuComputi.value ? ` — ${linea.computo.titolo}` : ''}
            </span>
            <div class="riga-bottoni">
              {bottone(linea, nomeSal, t('elab.btn.sal'), 'pdf', 'export_sal_pdf', t('elab.msg.pdf'))}
              {bottone(linea, nomeSal, 'Word', 'docx', 'export_sal_docx', t('elab.msg.sal'))}
              {bottone(linea, nomeBreve, t('elab.btn.salPrivato'), 'pdf', 'export_sal_privato_pdf', t('elab.msg.pdf'))}
              {bottone(linea, nomeBreve, 'Word', 'docx', 'export_sal_privato_docx', t('elab.msg.sal'))}
              {bottone(linea, nomeRegistro, t('elab.btn.registro'), 'pdf', 'export_registro_pdf', t('elab.msg.pdf'))}
              {bottone(linea, nomeRegistro, 'Word', 'docx', 'export_registro_docx', t('elab.msg.registro'))}
              {bottone(linea, nomeRegistro, 'Excel', 'xlsx', 'export_registro_xlsx', t('elab.msg.registro'))}
              {bottone(linea, nomeSommario, t('elab.btn.sommario'), 'pdf', 'export_sommario_registro_pdf', t('elab.msg.pdf'))}
              {bottone(linea, nomeSommario, 'Word', 'docx', 'export_sommario_registro_docx', t('elab.msg.sommario'))}
            </div>
          </div>
        );
      })}
    </CartaDocumento>
  );
}
