// The day-work lists card: one line per list of the project, "<title> → PDF" and "Word".
// Listed while the section "economia" is on.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { ListaEconomia } from '../../lib/tipi';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { type ComandoLinea, LineaDocumenti } from './LineaDocumenti';
import { testiDocumento } from '../../lib/testiDocumento';

const COMANDI: ReadonlyArray<ComandoLinea> = [
  { formato: 'pdf', etichetta: null, comando: 'export_economia_pdf' },
  { formato: 'docx', etichetta: 'Word', comando: 'export_economia_docx' },
];

export function CartaEconomia({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const liste = useSignal<ListaEconomia[]>([]);
  // A failing list leaves the card without lines and shows nothing.
  useCaricamento(() => UiApi.listListeEconomia(progetto.id), { applica: (l) => (liste.value = l), errore: false }, [
    progetto.id,
  ]);

  if (!sezioneVisibile(sezioni.value, 'economia')) return null;

  return (
    <CartaDocumento
      id="economia"
      titolo={t('elab.economia.tit')}
      pill={t('scheda.economia')}
      pillSempre
      descrizione={liste.value.length > 0 ? t('elab.economia.desc') : t('elab.economia.vuoto')}
      progetto={progetto}
    >
      {liste.value.map((l) => (
        <div key={l.id} class="elab-linea" data-lista={l.id}>
          <LineaDocumenti
            titolo={l.titolo}
            nome={td('elab.file.economia', l.titolo)}
            prefisso="economia"
            comandi={COMANDI}
            argomenti={{ listaId: l.id }}
            fatto={(f) => (f === 'pdf' ? t('elab.msg.economiaPdf') : t('elab.msg.economia'))}
            occupato={occupato}
          />
        </div>
      ))}
    </CartaDocumento>
  );
}
