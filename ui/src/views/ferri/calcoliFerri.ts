// The result of a reinforcement or volume row as the tab shows it, the same rule as the documents:
// a bar row is one whose kind is exactly "ferro".
import type { FerroVoce } from '../../lib/tipi';

/** Steel weight in kg: d² / 162.19 per metre of bar, 0 below a diameter of 1 mm. */
export function pesoFerro(v: FerroVoce): number {
  if (v.diametro < 1) return 0;
  return ((v.diametro * v.diametro) / 162.19) * (v.numero * v.dim1);
}

/** Volume in m³: number × length × width × height, in this order. */
export function volume(v: FerroVoce): number {
  return v.numero * v.dim1 * v.dim2 * v.dim3;
}

export function risultato(v: FerroVoce): number {
  return v.tipo === 'ferro' ? pesoFerro(v) : volume(v);
}

/** The tab's totals: the weight of the bar rows, the volume of the rows of kind "volume" only. */
export function totaliFerri(voci: readonly FerroVoce[]): { peso: number; volume: number } {
  let peso = 0;
  let vol = 0;
  for (const v of voci) {
    if (v.tipo === 'ferro') peso += pesoFerro(v);
    else if (v.tipo === 'volume') vol += volume(v);
  }
  return { peso, volume: vol };
}
