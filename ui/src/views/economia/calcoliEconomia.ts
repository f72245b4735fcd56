// The figures of a day-work list as the documents print them: each item's amount rounded to
// cents, each total the sum of those amounts.
import { calcImportoQuantita, sommaImporti } from '../../lib/numeri';
import type { VoceEconomia } from '../../lib/tipi';

/** The kinds with their own total, in the order of buttons, selector and totals. */
export const TIPI_ECONOMIA = ['manodopera', 'nolo', 'materiale'] as const;
export type TipoEconomia = (typeof TIPI_ECONOMIA)[number];

/** An item's amount in cents, as printed in its row. */
export function importoVoce(v: Pick<VoceEconomia, 'qty' | 'prezzo'>): number {
  return calcImportoQuantita(v.qty, v.prezzo);
}

/** The total of each of the three kinds (0 when none) and the list's total over every item. */
export function totaliEconomia(voci: ReadonlyArray<VoceEconomia>): {
  perTipo: Record<TipoEconomia, number>;
  totale: number;
} {
  const perTipo = {} as Record<TipoEconomia, number>;
  for (const tipo of TIPI_ECONOMIA) perTipo[tipo] = sommaImporti(voci.filter((v) => v.tipo === tipo).map(importoVoce));
  return { perTipo, totale: sommaImporti(voci.map(importoVoce)) };
}
