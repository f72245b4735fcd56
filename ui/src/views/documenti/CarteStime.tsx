// The project-level estimate cards of the documents tab: the price list, the labour and safety
// estimates and the quadro economico. The two estimates are listed only where the profile allows
// them, the quadro economico only while its section is on.
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import { cartaProgetto } from './CartaDocumento';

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

export const CartaQuadroEconomico = cartaProgetto(
  'qe',
  'elab.qe.tit',
  'art. 22 e Allegato I.7, D.Lgs. 36/2023',
  { pdf: 'export_quadro_economico_pdf', docx: 'export_quadro_economico_docx', xlsx: 'export_quadro_economico_xlsx' },
  () => sezioneVisibile(sezioni.value, 'qe'),
);
