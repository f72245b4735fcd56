// The twenty work categories of the TOL table, each with its Italian and English name, from the
// program's own i18n/tol.json; the Italian name shows only in an Italian interface. The bill
// editor and the item search panel both read them from here.
import tabella from '../../../i18n/tol.json';

type NomiCategoria = { it: string; en: string };

const categorie = tabella as Record<string, NomiCategoria>;

/** The numbers of the specialised categories. */
export const TOL_SPECIALISTICHE: readonly number[] = [3, 4, 6, 7, 8, 14, 15, 19, 20];

/** The name of category `n` in `lingua`, or the bare number for a value outside the table. */
export function nomeTol(n: number, lingua: string): string {
  const nomi = categorie[String(n)];
  if (!nomi) return String(n);
  return lingua === 'it' ? nomi.it : nomi.en;
}

/** The label of category `n` in Italian for the language "it", in English otherwise; "" outside the table. */
function etichetta(n: number, lingua: string): string {
  return categorie[String(n)] ? nomeTol(n, lingua) : '';
}

export const TolCategorie = {
  numeri: Object.keys(categorie)
    .map(Number)
    .sort((a, b) => a - b),
  etichetta,
} as const;
