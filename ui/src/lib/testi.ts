// Text lookup of the interface. Owns the current language and the dictionaries loaded so far.
// (1) `t` never throws and never returns an empty result for a key: the current dictionary,
//     then Italian, then the key itself.
// (2) Reading `t` inside a component's render subscribes it to the language (signals), so every
//     text follows a language change without further wiring.
import { signal } from '@preact/signals';
import it from '../../../i18n/it.json';
import { loadDictionary, type Dizionario, type Lingua } from '../i18n';

const italiano = it as Dizionario;
const dizionari = new Map<Lingua, Dizionario>([['it', italiano]]);

/** The language whose texts are shown. */
export const linguaAttiva = signal<Lingua>('it');
// Bumped when a dictionary arrives, so that texts already drawn in the fallback are redrawn.
const caricati = signal(0);

/** Loads the dictionary of `lingua` (at most once); resolves whether or not that succeeded. */
export async function caricaDizionario(lingua: Lingua): Promise<void> {
  if (dizionari.has(lingua)) return;
  const dizionario = await loadDictionary(lingua);
  if (dizionario && !dizionari.has(lingua)) {
    dizionari.set(lingua, dizionario);
    caricati.value++;
  }
}

function dizionarioAttivo(): Dizionario | undefined {
  void caricati.value;
  return dizionari.get(linguaAttiva.value);
}

/** Replaces every "{i}" by the i-th argument, literally; placeholders without argument stay. */
function sostituisci(testo: string, argomenti: readonly unknown[]): string {
  let out = testo;
  argomenti.forEach((valore, i) => {
    out = out.split(`{${i}}`).join(String(valore));
  });
  return out;
}

/** The text of `chiave` in the current language, with "{0}", "{1}"… replaced by the arguments. */
export function t(chiave: string, ...argomenti: unknown[]): string {
  const testo = dizionarioAttivo()?.[chiave] ?? italiano[chiave] ?? chiave;
  return sostituisci(testo, argomenti);
}

/** True when the dictionaries have a text for `chiave` (Italian holds every key). */
export function haTesto(chiave: string): boolean {
  return Object.prototype.hasOwnProperty.call(italiano, chiave);
}

// Counts are written in one place, by one rule: the form of the text is the one the language
// uses for that count (Intl.PluralRules: French says "0 jour", Slovenian "101 dan", "102 dneva",
// "103 dnevi", "105 dni"), and the count itself is grouped as the language writes figures
// ("2.862 postavk", never "2862" beside an amount of "2.862,00").
//
// A dictionary holds for each counted text the form ".uno" (the language's "one") and ".molti"
// (every other count), and, in a language that has them, ".due" ("two") and ".pochi" ("few"):
// Slovenian's dual and its plural of three and four. A form the language lacks is its ".molti".
const regolePlurali = new Map<string, Intl.PluralRules>();
const scrittureConteggi = new Map<string, Intl.NumberFormat>();

const SUFFISSI: Partial<Record<Intl.LDMLPluralRule, string>> = { one: '.uno', two: '.due', few: '.pochi' };

/** The suffix of the form a count takes in `locale`: ".uno", ".due", ".pochi" or ".molti". */
export function formaPlurale(n: number, locale: string = localeAttivo()): string {
  let regole = regolePlurali.get(locale);
  if (!regole) {
    regole = new Intl.PluralRules(locale);
    regolePlurali.set(locale, regole);
  }
  return SUFFISSI[regole.select(n)] ?? '.molti';
}

/** A count as the current language writes it, grouped: "2.862", "2,862", "2 862". */
export function scriviConteggio(n: number): string {
  const locale = localeAttivo();
  let f = scrittureConteggi.get(locale);
  if (!f) {
    f = new Intl.NumberFormat(locale, { useGrouping: true, maximumFractionDigits: 3 });
    scrittureConteggi.set(locale, f);
  }
  return f.format(n);
}

/**
 * The text of `base` in the form the current language uses for n, with n written as the language
 * writes counts as {0} and the rest as {1}, {2}…
 */
export function tPlurale(base: string, n: number, ...altri: unknown[]): string {
  return tPluraleScritto(base, n, scriviConteggio(n), ...altri);
}

/** `tPlurale` with the count shown as `scritto` (a decimal figure, a formatted amount) in place of n. */
export function tPluraleScritto(base: string, n: number, scritto: string | number, ...altri: unknown[]): string {
  const forma = formaPlurale(n);
  const propria = forma === '.uno' || forma === '.molti' || dizionarioAttivo()?.[base + forma] !== undefined;
  return t(base + (propria ? forma : '.molti'), scritto, ...altri);
}

/** A label followed by the colon as the language writes it: "Imponibile:", "Montant HT :". */
export function conDuePunti(etichetta: string): string {
  return t('com.etichetta', etichetta);
}

/** The locale of the current dictionary, else the Italian one, else "it-IT". */
export function localeAttivo(): string {
  return dizionarioAttivo()?.['$locale'] ?? italiano['$locale'] ?? 'it-IT';
}

/**
 * How much of the Italian vocabulary `lingua` translates: its key count over Italian's; 1 when
 * its dictionary is not loaded or Italian is empty.
 */
export function coperturaLingua(lingua: Lingua): number {
  void caricati.value;
  const dizionario = dizionari.get(lingua);
  const base = Object.keys(italiano).length;
  if (!dizionario || base === 0) return 1;
  return Object.keys(dizionario).length / base;
}

/**
 * The text of `chiave` in `lingua`, else Italian, else the key, like `t`. A dictionary not yet
 * loaded is asked for, and the texts drawn meanwhile in Italian are redrawn when it arrives.
 */
export function tIn(lingua: Lingua, chiave: string, ...argomenti: unknown[]): string {
  void caricati.value;
  const dizionario = dizionari.get(lingua);
  if (!dizionario && lingua !== 'it') void caricaDizionario(lingua);
  return sostituisci(dizionario?.[chiave] ?? italiano[chiave] ?? chiave, argomenti);
}
