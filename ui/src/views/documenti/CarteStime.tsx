// The project-level estimate cards of the documents tab: the price list, the labour and safety
// estimates and the quadro economico. The two estimates are listed only where the profile allows
// them, the quadro economico only while its section is on.
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumentoProgetto } from './CartaDocumento';

export function CartaElencoPrezzi({ progetto, occupato }: PropsCarta) {
  return (
    <CartaDocumentoProgetto
      id="elenco"
      chiaveTitolo="elab.elenco.tit"
      comandi={{ pdf: 'export_elenco_prezzi_pdf', docx: 'export_elenco_prezzi_docx' }}
      progetto={progetto}
      occupato={occupato}
    />
  );
}

export function CartaIncidenzaMdo({ progetto, occupato }: PropsCarta) {
  if (!profiloMostraDocumento(progetto.profilo, 'mdo')) return null;
  return (
    <CartaDocumentoProgetto
      id="mdo"
      chiaveTitolo="elab.mdo.tit"
      pill="art. 41, c. 13, D.Lgs. 36/2023"
      comandi={{ pdf: 'export_incidenza_mdo_pdf', docx: 'export_incidenza_mdo_docx' }}
      progetto={progetto}
      occupato={occupato}
    />
  );
}

export function CartaIncidenzaSicurezza({ progetto, occupato }: PropsCarta) {
  if (!profiloMostraDocumento(progetto.profilo, 'sicurezza')) return null;
  return (
    <CartaDocumentoProgetto
      id="sicurezza"
      chiaveTitolo="elab.sicurezza.tit"
      pill="art. 41, c. 14, D.Lgs. 36/2023"
      comandi={{ pdf: 'export_incidenza_sicurezza_pdf', docx: 'export_incidenza_sicurezza_docx' }}
      progetto={progetto}
      occupato={occupato}
    />
  );
}

export function CartaQuadroEconomico({ progetto, occupato }: PropsCarta) {
  if (!sezioneVisibile(sezioni.value, 'qe') || !profiloMostraDocumento(progetto.profilo, 'qe')) return null;
  return (
    <CartaDocumentoProgetto
      id="qe"
      chiaveTitolo="elab.qe.tit"
      pill="art. 22 e Allegato I.7, D.Lgs. 36/2023"
      comandi={{
        pdf: 'export_quadro_economico_pdf',
        docx: 'export_quadro_economico_docx',
        xlsx: 'export_quadro_economico_xlsx',
      }}
      progetto={progetto}
      occupato={occupato}
    />
  );
}
