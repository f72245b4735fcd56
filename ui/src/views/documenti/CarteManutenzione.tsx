// The cards of the maintenance plan and of the building's file. The building's file shares its
// title with the final-account annexes card: its pill tells the two apart.
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import { cartaProgetto } from './CartaDocumento';

export const CartaFascicoloOpera = cartaProgetto(
  'fascicolo-opera',
  'elab.fascicolo.tit',
  'art. 91 c. 1 lett. b) e Allegato XVI, D.Lgs. 81/2008',
  { pdf: 'export_fascicolo_opera_pdf', docx: 'export_fascicolo_opera_docx' },
);

export const CartaManutenzione = cartaProgetto(
  'manutenzione',
  'elab.manutenzione.tit',
  'art. 38, Allegato I.7, D.Lgs. 36/2023',
  { pdf: 'export_piano_manutenzione_pdf', docx: 'export_piano_manutenzione_docx' },
  () => sezioneVisibile(sezioni.value, 'manutenzione'),
);
