// The reinforcement-lists card: one line per list of the project, "<title> → PDF" and "Word".
// Listed while the section "ferri" is on.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { FerriLista } from '../../lib/tipi';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { type ComandoLinea, LineaDocumenti } from './LineaDocumenti';
import { testiDocumento } from '../../lib/testiDocumento';

const COMANDI: ReadonlyArray<ComandoLinea> = [
  { formato: 'pdf', etichetta: null, comando: 'export_ferri_pdf' },
  { formato: 'docx', etichetta: 'Word', comando: 'export_ferri_docx' },
];

export function CartaFerri({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const liste = useSignal<FerriLista[]>([]);
  // A failing list leaves the card without lines and shows nothing.
  useCaricamento(() => UiApi.listFerriListe(progetto.id), { applica: (l) => (liste.value = l), errore: false }, [
    progetto.id,
  ]);

  if (!sezioneVisibile(sezioni.value, 'ferri')) return null;

  return (
    <CartaDocumento
      id="ferri"
      titolo={t('scheda.ferri')}
      pill={t('elab.pill.ferri')}
      pillSempre
      descrizione={liste.value.length > 0 ? t('elab.ferri.desc') : t('elab.ferri.vuoto')}
      progetto={progetto}
    >
      {liste.value.map((l) => (
        <div key={l.id} class="elab-linea" data-lista={l.id}>
          <LineaDocumenti
            titolo={l.titolo}
            nome={td('elab.file.ferri', l.titolo)}
            prefisso="ferri"
            comandi={COMANDI}
            argomenti={{ listaId: l.id }}
            fatto={(f) => (f === 'pdf' ? t('elab.msg.pdf') : t('elab.msg.ferri'))}
            occupato={occupato}
          />
        </div>
      ))}
    </CartaDocumento>
  );
}
