// The quotes card: one button per quote of the project, "<quote> → PDF", the quote printed on
// the contractor's letterhead. Listed while the section "preventivo" is on.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Preventivo } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { type ComandoLinea, LineaDocumenti } from './LineaDocumenti';
import { testiDocumento } from '../../lib/testiDocumento';

const COMANDI: ReadonlyArray<ComandoLinea> = [{ formato: 'pdf', etichetta: null, comando: 'export_preventivo_pdf' }];

export function CartaPreventivi({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const preventivi = useSignal<Preventivo[]>([]);
  // A failing list leaves the card without buttons and shows nothing.
  useCaricamento(() => UiApi.listPreventivi(progetto.id), { applica: (l) => (preventivi.value = l), errore: false }, [
    progetto.id,
  ]);

  if (!sezioneVisibile(sezioni.value, 'preventivo') || !profiloMostraDocumento(progetto.profilo, 'preventivi')) return null;

  return (
    <CartaDocumento
      id="preventivi"
      titolo={t('elab.preventivi.tit')}
      pill={t('scheda.preventivo')}
      pillSempre
      descrizione={preventivi.value.length > 0 ? t('elab.preventivi.desc') : t('elab.preventivi.vuoto')}
      progetto={progetto}
    >
      {preventivi.value.map((p) => {
        const nome = p.numero ? t('elab.prev.numero', p.numero) : t('elab.prev.senzaNumero');
        const file = p.numero ? td('elab.file.preventivoN', p.numero) : td('elab.file.preventivo');
        return (
          <div key={p.id} class="elab-linea" data-preventivo={p.id}>
            <LineaDocumenti
              titolo={p.oggetto ? `${nome} — ${p.oggetto}` : nome}
              nome={`${file} - ${progetto.name}`}
              prefisso="preventivo"
              comandi={COMANDI}
              argomenti={{ preventivoId: p.id }}
              fatto={() => t('elab.msg.pdf')}
              occupato={occupato}
            />
          </div>
        );
      })}
    </CartaDocumento>
  );
}
