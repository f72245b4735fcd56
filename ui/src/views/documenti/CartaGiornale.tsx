// The card of the printed works diary, the whole diary of the project as PDF and as Word.
// Listed while the works-direction section is on and the project's profile allows it.
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumentoProgetto } from './CartaDocumento';

export function CartaGiornale({ progetto, occupato }: PropsCarta) {
  if (!sezioneVisibile(sezioni.value, 'dl') || !profiloMostraDocumento(progetto.profilo, 'giornale')) return null;
  return (
    <CartaDocumentoProgetto
      id="giornale"
      chiaveTitolo="elab.giornale.tit"
      pill="All. II.14 art. 12 c.1 a)"
      pillSempre
      comandi={{ pdf: 'export_giornale_pdf', docx: 'export_giornale_docx' }}
      progetto={progetto}
      occupato={occupato}
      chiaveNomeFile="elab.file.giornale"
      chiaveFatto="elab.msg.giornale"
    />
  );
}
