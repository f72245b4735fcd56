// The analysed price as the editor previews it on every keystroke: the program's own price, the
// one a bill row gets and the analysis document prints, so the editor never announces a price a
// cent away from it. Each component, each total, each surcharge and the price are whole cents.
import { calcImporto, calcImportoPct, round2 } from '../../lib/numeri';
import type { AnalisiComponente } from '../../lib/tipi';

/** The five component types, in the order the type selector offers them. */
export const TIPI_COMPONENTE = ['materiale', 'manodopera', 'nolo', 'trasporto', 'altro'] as const;

export interface PrezzoAnalisi {
  diretto: number;
  manodopera: number;
  speseGenerali: number;
  utile: number;
  prezzo: number;
  /** Labour over the direct cost, in percent; 0 without a direct cost. */
  incidenzaMdo: number;
}

type Voce = Pick<AnalisiComponente, 'tipo' | 'quantita' | 'prezzoUnitario'>;

/** The amount of one component: quantity × unit price, exact, rounded to cents. */
export const importoComponente = (c: Pick<Voce, 'quantita' | 'prezzoUnitario'>) => calcImporto(c.quantita, c.prezzoUnitario);

/**
 * Only the exact type "manodopera" is labour; every component counts in the direct cost. Profit
 * is charged on the direct cost plus the general expenses; the labour share is not rounded.
 */
export function prezzoAnalisi(componenti: readonly Voce[], spesePct: number, utilePct: number): PrezzoAnalisi {
  let somma = 0;
  let sommaMdo = 0;
  for (const c of componenti) {
    const importo = importoComponente(c);
    somma += importo;
    if (c.tipo === 'manodopera') sommaMdo += importo;
  }
  const diretto = round2(somma);
  const manodopera = round2(sommaMdo);
  const speseGenerali = calcImportoPct(diretto, spesePct);
  const utile = calcImportoPct(round2(diretto + speseGenerali), utilePct);
  return {
    diretto,
    manodopera,
    speseGenerali,
    utile,
    prezzo: round2(diretto + speseGenerali + utile),
    incidenzaMdo: diretto > 0 ? (manodopera / diretto) * 100 : 0,
  };
}
