// The project-level estimate cards of the documents tab: the price list, the labour and safety
// estimates and the quadro economico. The two estimates are listed only where the profile allows
// them, the quadro economico only while its section is on.
import type { FunctionComponent } from 'preact';
import type { Project } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumentoProgetto, type ComandiDocumento } from './CartaDocumento';

/** A document card of the project, drawn while `listata` holds for it (and the profile allows its id). */
export function cartaStima(
  id: string,
  chiaveTitolo: string,
  pill: string | undefined,
  comandi: ComandiDocumento,
  listata: (progetto: Project) => boolean = () => true,
): FunctionComponent<PropsCarta> {
  return ({ progetto, occupato }) =>
    profiloMostraDocumento(progetto.profilo, id) && listata(progetto) ? (
      <CartaDocumentoProgetto
        id={id}
        chiaveTitolo={chiaveTitolo}
        pill={pill}
        comandi={comandi}
        progetto={progetto}
        occupato={occupato}
      />
    ) : null;
}

export const CartaElencoPrezzi = cartaStima('elenco', 'elab.elenco.tit', undefined, {
  pdf: 'export_elenco_prezzi_pdf',
  docx: 'export_elenco_prezzi_docx',
});

export const CartaIncidenzaMdo = cartaStima('mdo', 'elab.mdo.tit', 'art. 41, c. 13, D.Lgs. 36/2023', {
  pdf: 'export_incidenza_mdo_pdf',
  docx: 'export_incidenza_mdo_docx',
});

export const CartaIncidenzaSicurezza = cartaStima('sicurezza', 'elab.sicurezza.tit', 'art. 41, c. 14, D.Lgs. 36/2023', {
  pdf: 'export_incidenza_sicurezza_pdf',
  docx: 'export_incidenza_sicurezza_docx',
});

export const CartaQuadroEconomico = cartaStima(
  'qe',
  'elab.qe.tit',
  'art. 22 e Allegato I.7, D.Lgs. 36/2023',
  { pdf: 'export_quadro_economico_pdf', docx: 'export_quadro_economico_docx', xlsx: 'export_quadro_economico_xlsx' },
  () => sezioneVisibile(sezioni.value, 'qe'),
);
