// The card of the final account: one line per bill that has at least one progress statement,
// with the final account closed on its last statement, as PDF and as Word. Listed only while the
// accounting section is on and the project has the Italian profile.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import type { Computo } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { useEsportaDocumento, type FormatoDocumento } from './esportaDocumento';
import { caricaLineeSal } from './lineeSal';
import { testiDocumento } from '../../lib/testiDocumento';

/** The bills with a statement, in the order of the bill list, each once. */
async function caricaComputi(projectId: string): Promise<{ computi: Computo[]; piu: boolean }> {
  const { linee, computi } = await caricaLineeSal(projectId);
  const visti = new Set<string>();
  const conSal: Computo[] = [];
  for (const { computo } of linee) {
    if (visti.has(computo.id)) continue;
    visti.add(computo.id);
    conSal.push(computo);
  }
  return { computi: conSal, piu: computi > 1 };
}

export function CartaContoFinale({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const esporta = useEsportaDocumento();
  const computi = useSignal<Computo[]>([]);
  const piuComputi = useSignal(false);

  useCaricamento(
    () => caricaComputi(progetto.id),
    {
      applica: (v) => {
        computi.value = v.computi;
        piuComputi.value = v.piu;
      },
      errore: false,
    },
    [progetto.id],
  );

  if (!sezioneVisibile(sezioni.value, 'contabilita') || !profiloMostraDocumento(progetto.profilo, 'contofinale'))
    return null;

  const bottone = (computo: Computo, testo: string, formato: FormatoDocumento, comando: string, fatto: string) => (
    <button
      type="button"
      class="btn btn-sm"
      name={`contofinale-${formato}`}
      disabled={occupato}
      onClick={() =>
        void esporta({
          nome: td('elab.file.contofinale', computo.titolo),
          formato,
          comando,
          argomenti: { computoId: computo.id },
          fatto,
        })
      }
    >
      {testo}
    </button>
  );

  return (
    <CartaDocumento
      id="contofinale"
      titolo={t('elab.contofinale.tit')}
      pill={t('scheda.contabilita')}
      pillSempre
      descrizione={computi.value.length > 0 ? t('elab.contofinale.desc') : t('elab.contofinale.vuoto')}
      progetto={progetto}
    >
      {computi.value.map((computo) => (
        <div class="elab-linea" data-computo={computo.id} key={computo.id}>
          {piuComputi.value && <span class="elab-linea-nome">{computo.titolo}</span>}
          <div class="riga-bottoni">
            {bottone(computo, t('elab.btn.contofinale'), 'pdf', 'export_conto_finale_pdf', t('elab.msg.pdf'))}
            {bottone(computo, 'Word', 'docx', 'export_conto_finale_docx', t('elab.msg.contofinale'))}
          </div>
        </div>
      ))}
    </CartaDocumento>
  );
}
