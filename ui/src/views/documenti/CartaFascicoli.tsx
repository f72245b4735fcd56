// The two cards of the final bundles of every bill: the annexes to the final account and the
// documents for the tester, each as PDF and as Word. Listed only while the accounting section is
// on and the project's profile allows them; one line per bill, its title shown when the project
// has more than one.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Computo } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { useEsportaDocumento } from './esportaDocumento';

interface Fascicolo {
  id: 'fascicolo' | 'collaudo';
  titolo: string;
  descrizione: string;
  /** A dictionary key, or a literal text when `pillLetterale`. */
  pill: string;
  pillLetterale?: boolean;
  bottonePdf: string;
  nomeFile: string;
  comandi: Record<'pdf' | 'docx', string>;
  /** The toast after the Word file; a PDF shows "elab.msg.pdf". */
  fattoWord: string;
}

const ANNESSI: Fascicolo = {
  id: 'fascicolo',
  titolo: 'elab.fascicolo.tit',
  descrizione: 'elab.fascicolo.desc',
  pill: 'scheda.contabilita',
  bottonePdf: 'elab.btn.fascicolo',
  nomeFile: 'elab.file.fascicolo',
  comandi: { pdf: 'export_fascicolo_pdf', docx: 'export_fascicolo_docx' },
  fattoWord: 'elab.msg.fascicolo',
};

const COLLAUDO: Fascicolo = {
  id: 'collaudo',
  titolo: 'elab.collaudo.tit',
  descrizione: 'elab.collaudo.desc',
  pill: 'All. II.14 art. 15',
  pillLetterale: true,
  bottonePdf: 'elab.btn.collaudo',
  nomeFile: 'elab.file.collaudo',
  comandi: { pdf: 'export_fascicolo_collaudo_pdf', docx: 'export_fascicolo_collaudo_docx' },
  fattoWord: 'elab.msg.collaudo',
};

function CartaFascicoloDi({ progetto, occupato, f }: PropsCarta & { f: Fascicolo }) {
  const t = useLingua();
  const esporta = useEsportaDocumento();
  const computi = useSignal<Computo[]>([]);
  // A failing list leaves the card without lines.
  useCaricamento(() => UiApi.listComputi(progetto.id), { applica: (c) => (computi.value = c), errore: false }, [
    progetto.id,
  ]);

  if (!sezioneVisibile(sezioni.value, 'contabilita') || !profiloMostraDocumento(progetto.profilo, f.id)) return null;

  const piuComputi = computi.value.length > 1;
  const bottone = (c: Computo, formato: 'pdf' | 'docx', testo: string) => (
    <button
      type="button"
      class="btn btn-sm"
      name={`${f.id}-${formato}`}
      disabled={occupato}
      onClick={() =>
        void esporta({
          nome: t(f.nomeFile, c.titolo),
          formato,
          comando: f.comandi[formato],
          argomenti: { computoId: c.id },
          fatto: formato === 'pdf' ? t('elab.msg.pdf') : t(f.fattoWord),
        })
      }
    >
      {testo}
    </button>
  );

  return (
    <CartaDocumento
      id={f.id}
      titolo={t(f.titolo)}
      pill={f.pillLetterale ? f.pill : t(f.pill)}
      descrizione={t(f.descrizione)}
      progetto={progetto}
    >
      {computi.value.map((c) => (
        <div class="elab-linea" data-computo={c.id} key={c.id}>
          {piuComputi && <span class="elab-linea-nome">{c.titolo}</span>}
          <div class="riga-bottoni">
            {bottone(c, 'pdf', t(f.bottonePdf))}
            {bottone(c, 'docx', 'Word')}
          </div>
        </div>
      ))}
    </CartaDocumento>
  );
}

export function CartaFascicolo(props: PropsCarta) {
  return <CartaFascicoloDi {...props} f={ANNESSI} />;
}

export function CartaCollaudo(props: PropsCarta) {
  return <CartaFascicoloDi {...props} f={COLLAUDO} />;
}
