// The measurements-book card: one line per bill of the project, "<title> → PDF", then the book
// in Word and Excel. Listed while the accounting section is on and the profile allows the book.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Computo } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { type ComandoLinea, LineaDocumenti } from './LineaDocumenti';
import { testiDocumento } from '../../lib/testiDocumento';

const COMANDI: ReadonlyArray<ComandoLinea> = [
  { formato: 'pdf', etichetta: null, comando: 'export_libretto_pdf' },
  { formato: 'docx', etichetta: 'Word', comando: 'export_libretto_docx' },
  { formato: 'xlsx', etichetta: 'Excel', comando: 'export_libretto_xlsx' },
];

export function CartaLibretto({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const computi = useSignal<Computo[]>([]);
  // A failing list leaves the card without lines and shows nothing.
  useCaricamento(() => UiApi.listComputi(progetto.id), { applica: (c) => (computi.value = c), errore: false }, [
    progetto.id,
  ]);

  if (!sezioneVisibile(sezioni.value, 'contabilita') || !profiloMostraDocumento(progetto.profilo, 'libretto')) return null;

  return (
    <CartaDocumento
      id="libretto"
      titolo={t('elab.libretto.tit')}
      pill={t('scheda.contabilita')}
      pillSempre
      descrizione={computi.value.length > 0 ? t('elab.libretto.desc') : t('elab.libretto.vuoto')}
      progetto={progetto}
    >
      {computi.value.map((c) => (
        <div key={c.id} class="elab-linea" data-computo={c.id}>
          <LineaDocumenti
            titolo={c.titolo}
            nome={td('elab.file.libretto', c.titolo)}
            prefisso="libretto"
            comandi={COMANDI}
            argomenti={{ computoId: c.id }}
            fatto={(f) => (f === 'pdf' ? t('elab.msg.pdf') : t('elab.msg.libretto'))}
            occupato={occupato}
          />
        </div>
      ))}
    </CartaDocumento>
  );
}
