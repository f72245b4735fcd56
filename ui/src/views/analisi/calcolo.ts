// The analysed price as the editor previews it: in floating point on every keystroke, nothing
// rounded before display. The program's own price (the one a bill row gets) rounds each row and
// each surcharge to the cent, so the two may differ by a cent.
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

/** Only the exact type "manodopera" is labour; every component counts in the direct cost. */
export function prezzoAnalisi(componenti: readonly Voce[], spesePct: number, utilePct: number): PrezzoAnalisi {
  let diretto = 0;
  let manodopera = 0;
  for (const c of componenti) {
    const importo = c.quantita * c.prezzoUnitario;
    diretto += importo;
    if (c.tipo === 'manodopera') manodopera += importo;
  }
  const speseGenerali = (diretto * spesePct) / 100;
  const utile = ((diretto + speseGenerali) * utilePct) / 100;
  return {
    diretto,
    manodopera,
    speseGenerali,
    utile,
    prezzo: diretto + speseGenerali + utile,
    incidenzaMdo: diretto > 0 ? (manodopera / diretto) * 100 : 0,
  };
}
