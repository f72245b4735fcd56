// The card of the safety and coordination plan's outline: PDF and Word, for the Italian profile.
import { cartaProgetto } from './CartaDocumento';

export const CartaPsc = cartaProgetto('psc', 'elab.psc.tit', 'All. XV p. 2.1.2, D.Lgs. 81/2008', {
  pdf: 'export_psc_pdf',
  docx: 'export_psc_docx',
});
