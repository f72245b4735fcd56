// The two cards of the final bundles of every bill: the annexes to the final account and the
// documents for the tester, each as PDF and as Word. Listed only while the accounting section is
// on and the project's profile allows them; one line per bill, its title shown when the project
// has more than one.
import type { PropsCarta } from './carte';
import { type CartaComputi, CartaPerComputo } from './CartaPerComputo';

const ANNESSI: CartaComputi = {
  id: 'fascicolo',
  titolo: 'elab.fascicolo.tit',
  descrizione: 'elab.fascicolo.desc',
  pill: 'scheda.contabilita',
  sezione: 'contabilita',
  nomeFile: 'elab.file.fascicolo',
  bottoni: [
    { formato: 'pdf', etichetta: 'elab.btn.fascicolo', comando: 'export_fascicolo_pdf', fatto: 'elab.msg.pdf' },
    {
      formato: 'docx',
      etichetta: 'Word',
      etichettaLetterale: true,
      comando: 'export_fascicolo_docx',
      fatto: 'elab.msg.fascicolo',
    },
  ],
};

const COLLAUDO: CartaComputi = {
  id: 'collaudo',
  titolo: 'elab.collaudo.tit',
  descrizione: 'elab.collaudo.desc',
  pill: 'All. II.14 art. 15',
  pillLetterale: true,
  sezione: 'contabilita',
  nomeFile: 'elab.file.collaudo',
  bottoni: [
    {
      formato: 'pdf',
      etichetta: 'elab.btn.collaudo',
      comando: 'export_fascicolo_collaudo_pdf',
      fatto: 'elab.msg.pdf',
    },
    {
      formato: 'docx',
      etichetta: 'Word',
      etichettaLetterale: true,
      comando: 'export_fascicolo_collaudo_docx',
      fatto: 'elab.msg.collaudo',
    },
  ],
};

export function CartaFascicolo(props: PropsCarta) {
  return <CartaPerComputo {...props} carta={ANNESSI} />;
}

export function CartaCollaudo(props: PropsCarta) {
  return <CartaPerComputo {...props} carta={COLLAUDO} />;
}
