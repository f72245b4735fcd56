// The totals of a quote as the printed quote computes them: each item's amount in cents, then
// the discount and the VAT each rounded to cents, so the screen and the paper agree to the cent.
import { calcImportoQuantita, calcImportoPct, round2, sommaImporti } from '../../lib/numeri';
import type { PreventivoVoce } from '../../lib/tipi';

export interface TotaliPreventivo {
  imponibile: number;
  sconto: number;
  netto: number;
  iva: number;
  totale: number;
}

/** An item's amount: quantity × price, exact, rounded to cents. */
export function importoVoce(v: Pick<PreventivoVoce, 'qty' | 'prezzo'>): number {
  return calcImportoQuantita(v.qty, v.prezzo);
}

export function totaliPreventivo(voci: PreventivoVoce[], scontoPct: number, ivaPct: number): TotaliPreventivo {
  const imponibile = sommaImporti(voci.map(importoVoce));
  const sconto = calcImportoPct(imponibile, scontoPct);
  const netto = round2(imponibile - sconto);
  const iva = calcImportoPct(netto, ivaPct);
  return { imponibile, sconto, netto, iva, totale: round2(netto + iva) };
}
