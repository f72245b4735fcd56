// The card of the works-direction acts document: every act of the project in one PDF or Word
// file. Listed while the works-direction section is on and the project's profile allows it; its
// text says so when the project has no act yet (a failed list counts as none).
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumentoProgetto } from './CartaDocumento';

export function CartaAttiDl({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const atti = useSignal(0);
  useCaricamento(() => UiApi.listDlAtti(progetto.id), { applica: (a) => (atti.value = a.length), errore: false }, [
    progetto.id,
  ]);

  if (!sezioneVisibile(sezioni.value, 'dl') || !profiloMostraDocumento(progetto.profilo, 'attidl')) return null;
  return (
    <CartaDocumentoProgetto
      id="attidl"
      chiaveTitolo="elab.attidl.tit"
      chiaveDescrizione={atti.value === 0 ? 'elab.attidl.vuoto' : 'elab.attidl.desc'}
      pill={t('scheda.dl')}
      pillSempre
      comandi={{ pdf: 'export_dl_pdf', docx: 'export_dl_docx' }}
      progetto={progetto}
      occupato={occupato}
      chiaveNomeFile="elab.file.attidl"
      chiaveFatto="elab.msg.attidl"
    />
  );
}
