// The schedule card: one line per bill, its time schedule as an A4 landscape PDF. Listed
// whenever the project's profile allows it, whatever sections are on.
import type { PropsCarta } from './carte';
import { type CartaComputi, CartaPerComputo } from './CartaPerComputo';

const CRONO: CartaComputi = {
  id: 'crono',
  titolo: 'elab.crono.tit',
  descrizione: 'elab.crono.desc',
  pill: 'All. I.7 art. 22 lett. h)',
  pillLetterale: true,
  nomeFile: 'elab.file.crono',
  bottoni: [{ formato: 'pdf', etichetta: 'elab.btn.crono', comando: 'export_cronoprogramma_pdf', fatto: 'elab.msg.pdf' }],
};

export function CartaCrono(props: PropsCarta) {
  return <CartaPerComputo {...props} carta={CRONO} />;
}
