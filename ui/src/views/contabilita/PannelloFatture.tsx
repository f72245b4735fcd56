// Simplified accounting keeps the invoices of a bill in place of its SALs. Until the invoices
// panel comes with its own part of the program, the mode shows its title only; it already
// receives what the panel needs.
import { VistaInArrivo } from '../../components/VistaInArrivo';
import type { Computo } from '../../lib/tipi';

interface Props {
  computo: Computo;
  /** The bill amount: the sum of its rows' amounts, each rounded to cents. */
  importoComputo: number;
}

export function PannelloFatture(_props: Props) {
  return <VistaInArrivo chiaveTitolo="cont.tab.semplificata" />;
}
