// The card of the statement of fair expenses for a tax deduction: PDF and Word, for the Italian
// profile.
import { cartaProgetto } from './CartaDocumento';

export const CartaCongruita = cartaProgetto('congruita', 'elab.congruita.tit', 'DM 6 agosto 2020', {
  pdf: 'export_congruita_pdf',
  docx: 'export_congruita_docx',
});
