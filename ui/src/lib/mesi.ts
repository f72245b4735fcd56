// Calendar months as the user types and reads them: stored as "2024-06", shown and typed as
// two-digit month and full year in the order and with the separator of the interface language
// ("06/2024", "06.2024", "06. 2024"). A typed text may also be the stored form itself: the year
// is told apart by its four digits.
import { formato } from './giorni';
import { localeAttivo } from './testi';

/** The stored text of a month: "2024-06". */
export function isoMese(anno: number, mese: number): string {
  return `${String(anno).padStart(4, '0')}-${String(mese).padStart(2, '0')}`;
}

/** The year and month of a stored month, or null when the text is not one. */
export function partiMese(testo: string): [number, number] | null {
  const m = /^(\d{4})-(\d{2})$/.exec(testo);
  if (!m) return null;
  const [anno, mese] = [Number(m[1]), Number(m[2])];
  return anno >= 1 && mese >= 1 && mese <= 12 ? [anno, mese] : null;
}

/**
 * A stored month as the locale writes it; a text that is no month comes back unchanged, so that
 * whatever the program kept stays visible and untouched. The month is written as the language
 * writes a day, less the day: the locales' own month-year patterns differ from their dates
 * ("06/2024" in German, where a day is "04.06.2024").
 */
export function scriviMese(iso: string, locale: string = localeAttivo()): string {
  const p = partiMese(iso);
  if (!p) return iso;
  const d = new Date(0);
  d.setUTCFullYear(p[0], p[1] - 1, 1);
  const parti = formato(locale).formatToParts(d);
  const giorno = parti.findIndex((x) => x.type === 'day');
  if (giorno < 0) return formato(locale).format(d);
  // The day goes with the separator that joins it to the rest ("04." of "04.06.2024").
  const via = giorno === 0 ? [0, 1] : [giorno - 1, giorno];
  return parti
    .filter((_, i) => !via.includes(i))
    .map((x) => x.value)
    .join('')
    .trim();
}

/**
 * The stored month of a typed text: a month of one or two digits and a year of four, in either
 * order (the interface languages write the month first, the stored form the year), separated by
 * anything that is neither a digit nor a letter. Null when the text is no such month ("13/2024",
 * "6/24", "giugno 2024").
 */
export function leggiMese(testo: string): string | null {
  const s = testo.trim();
  if (/\p{L}/u.test(s)) return null;
  const gruppi = s.match(/\d+/g);
  if (!gruppi || gruppi.length !== 2) return null;
  const [primo, secondo] = gruppi as [string, string];
  let anno: string;
  let mese: string;
  if (primo.length === 4 && secondo.length <= 2) [anno, mese] = [primo, secondo];
  else if (secondo.length === 4 && primo.length <= 2) [anno, mese] = [secondo, primo];
  else return null;
  const [a, m] = [Number(anno), Number(mese)];
  return a >= 1 && m >= 1 && m <= 12 ? isoMese(a, m) : null;
}

/**
 * The stored months of a typed list, months separated by blanks, commas or semicolons; or the
 * first piece that is no month.
 */
export function leggiElencoMesi(testo: string): { mesi: string[] } | { nonMese: string } {
  // "06. 2024", as a Slovenian writes a month, holds a blank of its own.
  const pezzi = testo
    .replace(/(\d)\.\s+(?=\d{4}(?!\d))/g, '$1.')
    .split(/[,;\s]+/)
    .filter((p) => p !== '');
  const mesi: string[] = [];
  for (const pezzo of pezzi) {
    const mese = leggiMese(pezzo);
    if (mese === null) return { nonMese: pezzo };
    mesi.push(mese);
  }
  return { mesi };
}
