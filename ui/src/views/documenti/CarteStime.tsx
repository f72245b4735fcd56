// The project-level document cards of the documents tab: the list of project documents, the price
// list, the labour and safety estimates, the materials report, the quadro economico and the offer
// justifications. The profile gate decides which are listed, and the quadro economico is listed
// only while its section is on.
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

export const CartaElencoElaborati = cartaStima(
  'elencoElaborati',
  'elab.elencoElaborati.tit',
  'art. 22 c. 4, Allegato I.7, D.Lgs. 36/2023',
  { pdf: 'export_elenco_elaborati_pdf', docx: 'export_elenco_elaborati_docx' },
);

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

export const CartaMateriali = cartaStima('materiali', 'elab.materiali.tit', 'art. 7 c. 1, D.M. 37/2008', {
  pdf: 'export_relazione_materiali_pdf',
  docx: 'export_relazione_materiali_docx',
});

export const CartaQuadroEconomico = cartaStima(
  'qe',
  'elab.qe.tit',
  'art. 22 e Allegato I.7, D.Lgs. 36/2023',
  { pdf: 'export_quadro_economico_pdf', docx: 'export_quadro_economico_docx', xlsx: 'export_quadro_economico_xlsx' },
  () => sezioneVisibile(sezioni.value, 'qe'),
);

export const CartaGiustificativi = cartaStima('giustificativi', 'elab.giustificativi.tit', 'art. 110, D.Lgs. 36/2023', {
  pdf: 'export_giustificativi_pdf',
  docx: 'export_giustificativi_docx',
});
