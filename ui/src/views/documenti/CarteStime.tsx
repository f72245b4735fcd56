// The project-level document cards of the documents tab: the list of project documents, the price
// list, the labour and safety estimates, the materials report, the quadro economico and the offer
// justifications. The profile gate decides which are listed, and the quadro economico is listed
// only while its section is on.
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import { cartaProgetto } from './CartaDocumento';

export const CartaElencoElaborati = cartaProgetto(
  'elencoElaborati',
  'elab.elencoElaborati.tit',
  'art. 22 c. 4, Allegato I.7, D.Lgs. 36/2023',
  { pdf: 'export_elenco_elaborati_pdf', docx: 'export_elenco_elaborati_docx' },
);

export const CartaElencoPrezzi = cartaProgetto('elenco', 'elab.elenco.tit', undefined, {
  pdf: 'export_elenco_prezzi_pdf',
  docx: 'export_elenco_prezzi_docx',
});

export const CartaIncidenzaMdo = cartaProgetto('mdo', 'elab.mdo.tit', 'art. 41, c. 13, D.Lgs. 36/2023', {
  pdf: 'export_incidenza_mdo_pdf',
  docx: 'export_incidenza_mdo_docx',
});

export const CartaIncidenzaSicurezza = cartaProgetto('sicurezza', 'elab.sicurezza.tit', 'art. 41, c. 14, D.Lgs. 36/2023', {
  pdf: 'export_incidenza_sicurezza_pdf',
  docx: 'export_incidenza_sicurezza_docx',
});

export const CartaMateriali = cartaProgetto('materiali', 'elab.materiali.tit', 'art. 7 c. 1, D.M. 37/2008', {
  pdf: 'export_relazione_materiali_pdf',
  docx: 'export_relazione_materiali_docx',
});

export const CartaQuadroEconomico = cartaProgetto(
  'qe',
  'elab.qe.tit',
  'art. 22 e Allegato I.7, D.Lgs. 36/2023',
  { pdf: 'export_quadro_economico_pdf', docx: 'export_quadro_economico_docx', xlsx: 'export_quadro_economico_xlsx' },
  () => sezioneVisibile(sezioni.value, 'qe'),
);

export const CartaGiustificativi = cartaProgetto('giustificativi', 'elab.giustificativi.tit', 'art. 110, D.Lgs. 36/2023', {
  pdf: 'export_giustificativi_pdf',
  docx: 'export_giustificativi_docx',
});
