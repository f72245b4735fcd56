// The twenty work categories of the TOL table, each with its Italian and English name; the
// Italian name shows only in an Italian interface.
import tabella from '../../../i18n/tol.json';

type NomiCategoria = { it: string; en: string };

const categorie = tabella as Record<string, NomiCategoria>;

/** The numbers of the specialised categories. */
export const TOL_SPECIALISTICHE: readonly number[] = [3, 4, 6, 7, 8, 14, 15, 19, 20];

/** Every category in order, as [number, names]. */
export const TolCategorie: ReadonlyArray<readonly [number, NomiCategoria]> = Object.entries(categorie)
  .map(([n, nomi]) => [Number(n), nomi] as const)
  .sort((a, b) => a[0] - b[0]);

/** The name of category `n` in `lingua`, or the bare number for a value outside the table. */
export function nomeTol(n: number, lingua: string): string {
  const nomi = categorie[String(n)];
  if (!nomi) return String(n);
  return lingua === 'it' ? nomi.it : nomi.en;
}
