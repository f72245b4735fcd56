// Decimal numbers typed by the user and shown back. Typed texts accept both separators: the
// locale's decimal separator always means decimals, the other one means thousands only when the
// text is plainly grouped in threes ("1.234.567"), so "12.5" typed by an Italian user is 12.5.
import { localeAttivo } from './testi';

/** The decimal separator of the current locale (as it formats 1.1), "," when it cannot be found. */
export function separatoreDecimale(): string {
  try {
    const parte = new Intl.NumberFormat(localeAttivo())
      .formatToParts(1.1)
      .find((p) => p.type === 'decimal');
    return parte?.value ?? ',';
  } catch {
    return ',';
  }
}

function escapeRegExp(testo: string): string {
  return testo.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/** The number in a typed text, or null when it holds none (see the module comment). */
export function leggiNumero(testo: string, decimale: string = separatoreDecimale()): number | null {
  let s = testo.replace(/[\s'’€%]/g, '');
  if (s === '' || s === '-' || s === '+') return null;
  const gruppo = decimale === ',' ? '.' : ',';
  if (s.includes(decimale)) {
    s = s.split(gruppo).join('').replace(decimale, '.');
  } else if (s.includes(gruppo)) {
    const g = escapeRegExp(gruppo);
    const raggruppato = new RegExp(`^[+-]?\\d{1,3}(${g}\\d{3})+$`).test(s);
    const zeroIniziale = new RegExp(`^[+-]?0${g}`).test(s);
    s = raggruppato && !zeroIniziale ? s.split(gruppo).join('') : s.replace(gruppo, '.');
  }
  // Number() would accept "", "0x10" and "1e5"; only plain decimals are numbers here.
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(s)) return null;
  const n = Number(s);
  return Number.isFinite(n) ? n : null;
}

// Making a formatter costs far more than using one, and a bill of thousands of rows formats
// every amount: one formatter per locale and shape is kept.
const formattatori = new Map<string, Intl.NumberFormat>();

export function formattatore(chiave: string, opzioni: Intl.NumberFormatOptions): Intl.NumberFormat {
  const locale = localeAttivo();
  const k = `${locale}|${chiave}`;
  let f = formattatori.get(k);
  if (!f) {
    f = new Intl.NumberFormat(locale, opzioni);
    formattatori.set(k, f);
  }
  return f;
}

/** `n` in the current locale with at least `decimali` decimals (at most 4 unless 0). */
export function scriviNumero(n: number, decimali = 2, raggruppa = true): string {
  return formattatore(`scrivi${decimali}${raggruppa ? 'g' : ''}`, {
    minimumFractionDigits: decimali,
    maximumFractionDigits: decimali === 0 ? 0 : Math.max(decimali, 4),
    useGrouping: raggruppa,
  }).format(n);
}

/**
 * Rounds to cents as the interface does: (x + ε) × 100 to the nearest integer, halves up, then
 * / 100. The ε nudges values such as 1.005, stored as 1.00499…, to the cent the user typed.
 */
export function round2(x: number): number {
  return Math.round((x + Number.EPSILON) * 100) / 100;
}
