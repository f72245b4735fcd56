// Decimal numbers typed by the user and shown back. Typed texts accept both separators: the
// locale's decimal separator always means decimals, the other one means thousands only when the
// text is plainly grouped in threes ("1.234.567"), so "12.5" typed by an Italian user is 12.5.
// A text that can only be the other language's way of writing ("1.234,56" to an English reader:
// a grouping mark after the decimal one, or two decimal marks) is refused rather than misread:
// read as written it would be a thousand times smaller than meant.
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

/** What a typed text holds: a number, nothing readable, or a number in the other marks. */
export type LetturaNumero =
  | { tipo: 'numero'; valore: number }
  | { tipo: 'nessuno' }
  /** Written with the other language's marks; `valore` is what the writer meant. */
  | { tipo: 'altriSegni'; valore: number };

const NESSUNO: LetturaNumero = { tipo: 'nessuno' };

function conta(testo: string, segno: string): number {
  return testo.split(segno).length - 1;
}

/** A text with at most one decimal mark and no grouping mark after it, read as the module says. */
function leggiSegni(s: string, decimale: string, gruppo: string): number | null {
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

/** Whether the marks of `s` can only be another writing: two decimal marks, or a group after one. */
function segniAltrui(s: string, decimale: string, gruppo: string): boolean {
  const primo = s.indexOf(decimale);
  return conta(s, decimale) > 1 || (primo >= 0 && s.indexOf(gruppo, primo) >= 0);
}

/** The reading of a typed text with `decimale` as the decimal mark (see the module comment). */
export function leggiTestoNumero(testo: string, decimale: string = separatoreDecimale()): LetturaNumero {
  const s = testo.replace(/[\s'’€%]/g, '');
  if (s === '' || s === '-' || s === '+') return NESSUNO;
  const gruppo = decimale === ',' ? '.' : ',';
  if (segniAltrui(s, decimale, gruppo)) {
    // Read with the marks swapped, under the same rules: only a text that is plainly a number
    // there names the number meant.
    const altro = segniAltrui(s, gruppo, decimale) ? null : leggiSegni(s, gruppo, decimale);
    return altro === null ? NESSUNO : { tipo: 'altriSegni', valore: altro };
  }
  const n = leggiSegni(s, decimale, gruppo);
  return n === null ? NESSUNO : { tipo: 'numero', valore: n };
}

/** The number in a typed text, or null when it holds none or is refused (see the module comment). */
export function leggiNumero(testo: string, decimale: string = separatoreDecimale()): number | null {
  const l = leggiTestoNumero(testo, decimale);
  return l.tipo === 'numero' ? l.valore : null;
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

// More places than this are the binary residue of a sum, not decimals anyone typed.
const MASSIMO_DECIMALI = 10;

/**
 * `n` in the current locale with at least `decimali` decimals and every further decimal of its
 * shortest text (up to ten), so that a field shows all it keeps: 1.23456 is "1,23456".
 */
export function scriviEsatto(n: number, decimali = 0, raggruppa = true): string {
  const d = decimale(n);
  const propri = d ? Math.min(Math.max(d.scala, 0), MASSIMO_DECIMALI) : 0;
  const massimo = Math.max(decimali, propri);
  return formattatore(`esatto${decimali}-${massimo}${raggruppa ? 'g' : ''}`, {
    minimumFractionDigits: Math.min(decimali, massimo),
    maximumFractionDigits: massimo,
    useGrouping: raggruppa,
  }).format(n);
}

// The program's amount operations, so that a figure on screen is the figure on paper. A number
// stands for the decimal of its shortest text (1.005 is 1005 thousandths, not the binary
// 1.00499…); products and percentages are exact on those decimals, and roundings go half away
// from zero (2.135 → 2.14, −0.125 → −0.13), as the documents round.

interface Decimale {
  mantissa: bigint;
  scala: number; // the value is mantissa ÷ 10^scala
}

/** The exact decimal of a finite number, read from its shortest round-trip digits. */
function decimale(x: number): Decimale | null {
  if (!Number.isFinite(x)) return null;
  const [cifre, esp] = x.toExponential().split('e');
  const segno = cifre.startsWith('-') ? -1n : 1n;
  const senzaPunto = cifre.replace(/^-/, '').replace('.', '');
  // d.ddd × 10^esp: the digits after the first are decimals, less the exponent.
  const scala = senzaPunto.length - 1 - Number(esp);
  if (scala >= 0) return { mantissa: segno * BigInt(senzaPunto), scala };
  return { mantissa: segno * BigInt(senzaPunto) * 10n ** BigInt(-scala), scala: 0 };
}

/** mantissa ÷ 10^scala to `decimali` places, half away from zero; a zero is +0. */
function arrotonda({ mantissa, scala }: Decimale, decimali: number): number {
  // Already no more places than asked: the value itself.
  if (scala <= decimali) return Number(mantissa) / 10 ** scala + 0;
  const passo = 10n ** BigInt(scala - decimali);
  const resto = mantissa % passo;
  let m = mantissa / passo; // truncates toward zero
  const assoluto = resto < 0n ? -resto : resto;
  if (2n * assoluto >= passo) m += mantissa < 0n ? -1n : 1n;
  return Number(m) / 10 ** decimali + 0;
}

/** `x` rounded to `decimali` places on its decimal text; a non-finite `x` comes back as is. */
export function roundImporto(x: number, decimali: number): number {
  const d = decimale(x);
  return d ? arrotonda(d, decimali) : x;
}

/** `x` rounded to cents, half away from zero on its decimal text (1.005 → 1.01, 8.325 → 8.33). */
export function round2(x: number): number {
  return roundImporto(x, 2);
}

/** The exact product of two numbers rounded to cents: a row's amount (1.5 × 1.15 → 1.73). */
export function calcImporto(a: number, b: number): number {
  const x = decimale(a);
  const y = decimale(b);
  if (!x || !y) return a * b;
  return arrotonda({ mantissa: x.mantissa * y.mantissa, scala: x.scala + y.scala }, 2);
}

/** How many decimals a quantity keeps: as the papers print it, and as every amount prices it. */
export const DECIMALI_QUANTITA = 3;

/** A quantity as printed and priced: three decimals, half away from zero (15.869999999999997 → 15.87). */
export function arrotondaQuantita(qta: number): number {
  return roundImporto(qta, DECIMALI_QUANTITA);
}

/**
 * The amount of a quantity at a price, as on paper and as the program computes it: the quantity
 * at three decimals times the price, exact, rounded to cents (31.9975 × 60.68 → 1941.64).
 */
export function calcImportoQuantita(qta: number, prezzo: number): number {
  return calcImporto(arrotondaQuantita(qta), prezzo);
}

/** How many decimals the executed percentage of a lump-sum row keeps: the editor shows and takes 2 to 4. */
export const DECIMALI_PERCENTUALE_CORPO = 4;

/**
 * The executed percentage of a row of a lump-sum bill, whose SAL keeps the typed percentage p as
 * the quantity p ÷ 100 × qtaTotale: qtaEseguita ÷ qtaTotale × 100 on the two decimals, four
 * decimals half away from zero (0.33333 of 1 → 33.333); 0 when qtaTotale is 0.
 */
export function percentualeCorpo(qtaEseguita: number, qtaTotale: number): number {
  if (qtaTotale === 0) return 0;
  const e = decimale(qtaEseguita);
  const t = decimale(qtaTotale);
  if (!e || !t) return roundImporto((qtaEseguita / qtaTotale) * 100, DECIMALI_PERCENTUALE_CORPO);
  // a ÷ 10^sa over b ÷ 10^sb, times 100 and 10^4: a × 10^(sb + 6) ÷ (b × 10^sa).
  const num = e.mantissa * 10n ** BigInt(t.scala + 2 + DECIMALI_PERCENTUALE_CORPO);
  const den = t.mantissa * 10n ** BigInt(e.scala);
  const negativo = num < 0n !== den < 0n;
  const n = num < 0n ? -num : num;
  const d = den < 0n ? -den : den;
  let q = n / d;
  if (2n * (n % d) >= d) q += 1n;
  return Number(negativo ? -q : q) / 10 ** DECIMALI_PERCENTUALE_CORPO + 0;
}

/**
 * The SAL amount of a row of a lump-sum bill: its contract amount (`calcImportoQuantita` of the
 * bill's quantity) times the executed percentage, exact, rounded to cents (33.333 % of 100,000.00
 * → 33,333.00), never the three-decimal quantity times the price.
 */
export function calcImportoCorpo(qtaEseguita: number, qtaTotale: number, prezzo: number): number {
  return calcImportoPct(calcImportoQuantita(qtaTotale, prezzo), percentualeCorpo(qtaEseguita, qtaTotale));
}

/**
 * The quantity the program keeps for a lump-sum row's percentage: the exact decimal
 * pct × qtaTotale ÷ 100 (12,3456 % of 7 is 0.864192), so that `percentualeCorpo` gives it back.
 */
export function quantitaCorpo(pct: number, qtaTotale: number): number {
  const p = decimale(pct);
  const t = decimale(qtaTotale);
  if (!p || !t) return (pct / 100) * qtaTotale + 0;
  return Number(`${p.mantissa * t.mantissa}e-${p.scala + t.scala + 2}`) + 0;
}

/** The SAL amount of a row, as the program and every paper compute it: lump-sum or measured. */
export function calcImportoSal(aCorpo: boolean, qtaEseguita: number, qtaTotale: number, prezzo: number): number {
  return aCorpo ? calcImportoCorpo(qtaEseguita, qtaTotale, prezzo) : calcImportoQuantita(qtaEseguita, prezzo);
}

/** The exact decimal sum of two quantities at three decimals (11.745 + 5.805 − 1.68 → 15.87). */
export function sommaQuantita(a: number, b: number): number {
  return roundImporto(arrotondaQuantita(a) + arrotondaQuantita(b), DECIMALI_QUANTITA);
}

/** The exact product of the factors rounded to three decimals: a measurement line's partial (3.25 × 2.95 → 9.588). */
export function prodottoQuantita(fattori: readonly number[]): number {
  let m = 1n;
  let scala = 0;
  for (const f of fattori) {
    const d = decimale(f);
    if (!d) return arrotondaQuantita(fattori.reduce((p, x) => p * x, 1));
    m *= d.mantissa;
    scala += d.scala;
  }
  return arrotonda({ mantissa: m, scala }, DECIMALI_QUANTITA);
}

/** How many decimals a typed number has, from its shortest text (1.2345 → 4); 0 for a non-finite one. */
export function decimaliDi(n: number): number {
  const d = decimale(n);
  return d ? d.scala : 0;
}

/** `pct` per cent of `importo`, exact, rounded to cents (0.5 % of 427 → 2.14). */
export function calcImportoPct(importo: number, pct: number): number {
  const x = decimale(importo);
  const y = decimale(pct);
  if (!x || !y) return (importo * pct) / 100;
  return arrotonda({ mantissa: x.mantissa * y.mantissa, scala: x.scala + y.scala + 2 }, 2);
}

/** The sum of amounts already in cents, rounded once more to clear the binary residue. */
export function sommaImporti(importi: Iterable<number>): number {
  let somma = 0;
  for (const i of importi) somma += i;
  return round2(somma);
}
