// The reports card: per report "<title> → PDF" and "Word", each made at the click from the
// report's stored body turned into blocks. Listed while the section "relazioni" is on.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { blocchiRelazione } from '../../lib/blocchiRelazione';
import type { Relazione } from '../../lib/tipi';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { type FormatoDocumento, useEsportaDocumento } from './esportaDocumento';

const COMANDI: Record<'pdf' | 'docx', string> = { pdf: 'export_relazione_rich_pdf', docx: 'export_relazione_rich_docx' };

export function CartaRelazioni({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const esporta = useEsportaDocumento();
  const erroreToast = useErroreToast();
  const relazioni = useSignal<Relazione[]>([]);
  // A failing list leaves the card without buttons and shows nothing.
  useCaricamento(() => UiApi.listRelazioni(progetto.id), { applica: (l) => (relazioni.value = l), errore: false }, [
    progetto.id,
  ]);

  if (!sezioneVisibile(sezioni.value, 'relazioni')) return null;

  const stampa = async (r: Relazione, formato: 'pdf' | 'docx') => {
    let blocks;
    try {
      blocks = await blocchiRelazione(r.corpo);
    } catch (e) {
      erroreToast(e);
      return;
    }
    await esporta({
      nome: `${r.titolo} - ${progetto.name}`,
      formato: formato as FormatoDocumento,
      comando: COMANDI[formato],
      argomenti: { relazioneId: r.id, blocks },
      fatto: formato === 'pdf' ? t('elab.msg.pdf') : t('elab.msg.relGenerata', r.titolo),
    });
  };

  return (
    <CartaDocumento
      id="relazioni"
      titolo={t('elab.relazioni.tit')}
      pill="Allegato I.7 al D.Lgs. 36/2023"
      descrizione={relazioni.value.length > 0 ? t('elab.relazioni.desc') : t('elab.relazioni.vuoto')}
      progetto={progetto}
    >
      {relazioni.value.map((r) => (
        <div key={r.id} class="elab-linea riga-bottoni" data-relazione={r.id}>
          <button type="button" class="btn btn-sm" name="relazione-pdf" disabled={occupato} onClick={() => void stampa(r, 'pdf')}>
            {`${r.titolo} → PDF`}
          </button>
          <button type="button" class="btn btn-sm" name="relazione-docx" disabled={occupato} onClick={() => void stampa(r, 'docx')}>
            Word
          </button>
        </div>
      ))}
    </CartaDocumento>
  );
}
