// The 20 categories of works (TOL) with their Italian and English labels, from the program's
// own i18n/tol.json; the bill editor and the item search panel both read them from here.
import tol from '../../../i18n/tol.json';

type Etichette = { it: string; en: string };

const CATEGORIE = tol as Record<string, Etichette>;

/** The label of category `n` in Italian for the language "it", in English otherwise. */
function etichetta(n: number, lingua: string): string {
  const c = CATEGORIE[String(n)];
  if (!c) return '';
  return lingua === 'it' ? c.it : c.en;
}

export const TolCategorie = {
  numeri: Object.keys(CATEGORIE).map(Number).sort((a, b) => a - b),
  etichetta,
} as const;
