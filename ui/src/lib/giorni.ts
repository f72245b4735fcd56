// Calendar days as the user types and reads them: stored as year-month-day, shown and typed as
// two-digit day, two-digit month and full year in the order and with the separators of the
// interface language ("04/12/2026", "04.12.2026", "04. 12. 2026"). Every day is handled in UTC,
// so that no time zone moves it.
import { localeAttivo } from './testi';

export type ParteData = 'day' | 'month' | 'year';

const formati = new Map<string, Intl.DateTimeFormat>();

/** The interface's day format for `locale` (two-digit day and month, full year, UTC), made once. */
export function formato(locale: string): Intl.DateTimeFormat {
  let f = formati.get(locale);
  if (!f) {
    f = new Intl.DateTimeFormat(locale, { day: '2-digit', month: '2-digit', year: 'numeric', timeZone: 'UTC' });
    formati.set(locale, f);
  }
  return f;
}

function bisestile(anno: number): boolean {
  return (anno % 4 === 0 && anno % 100 !== 0) || anno % 400 === 0;
}

/** The number of days of a month (1 to 12) of a year. */
export function giorniDelMese(anno: number, mese: number): number {
  return [31, bisestile(anno) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][mese - 1] ?? 0;
}

function esiste(anno: number, mese: number, giorno: number): boolean {
  return anno >= 1 && mese >= 1 && mese <= 12 && giorno >= 1 && giorno <= giorniDelMese(anno, mese);
}

const due = (n: number) => String(n).padStart(2, '0');

/** The stored text of a day: "2026-12-04". */
export function isoDi(anno: number, mese: number, giorno: number): string {
  return `${String(anno).padStart(4, '0')}-${due(mese)}-${due(giorno)}`;
}

/** The year, month and day of a stored day, or null when the text is not a day that exists. */
export function partiIso(testo: string): [number, number, number] | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(testo);
  if (!m) return null;
  const [a, me, g] = [Number(m[1]), Number(m[2]), Number(m[3])];
  return esiste(a, me, g) ? [a, me, g] : null;
}

/** The order in which the locale writes day, month and year. */
export function ordineData(locale: string = localeAttivo()): ParteData[] {
  const ordine = formato(locale)
    .formatToParts(new Date(Date.UTC(2026, 11, 4)))
    .map((p) => p.type)
    .filter((t): t is ParteData => t === 'day' || t === 'month' || t === 'year');
  return ordine.length === 3 ? ordine : ['day', 'month', 'year'];
}

/**
 * A stored day as the locale writes it; a text that is no existing day comes back unchanged, so
 * that whatever the program kept stays visible and untouched.
 */
export function scriviData(iso: string, locale: string = localeAttivo()): string {
  const p = partiIso(iso);
  if (!p) return iso;
  const d = new Date(0);
  d.setUTCFullYear(p[0], p[1] - 1, p[2]);
  return formato(locale).format(d);
}

/**
 * The stored day of a typed text: day, month and year in the locale's order, separated by
 * anything that is neither a digit nor a letter, the year with four digits. Null when the text
 * is not such a day or names one that does not exist ("31.02.2026").
 */
export function leggiData(testo: string, locale: string = localeAttivo()): string | null {
  const s = testo.trim();
  if (/\p{L}/u.test(s)) return null;
  const gruppi = s.match(/\d+/g);
  if (!gruppi || gruppi.length !== 3) return null;
  const valori: Partial<Record<ParteData, string>> = {};
  ordineData(locale).forEach((parte, i) => (valori[parte] = gruppi[i]));
  const { day: g = '', month: m = '', year: a = '' } = valori;
  if (a.length !== 4 || g.length > 2 || m.length > 2) return null;
  const [anno, mese, giorno] = [Number(a), Number(m), Number(g)];
  return esiste(anno, mese, giorno) ? isoDi(anno, mese, giorno) : null;
}
