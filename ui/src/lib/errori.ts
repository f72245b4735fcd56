// How a failure is said to the user. A refusal that the program gave a dictionary key is said in
// the interface's language, its dates written as the interface writes dates; any other failure
// is said in the program's own words, alone: never the program's Italian inside a sentence of
// another language.
import { Rifiuto } from '../transport';
import { UiFormat } from './formati';
import { haTesto, t } from './testi';

const DATA_ISO = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A real calendar day "YYYY-MM-DD": "2025-02-30" is none, whatever a browser's Date makes of it. */
function giornoDelCalendario(testo: string): boolean {
  const m = DATA_ISO.exec(testo);
  if (!m) return false;
  const [anno, mese, giorno] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const d = new Date(Date.UTC(anno, mese - 1, giorno));
  return d.getUTCFullYear() === anno && d.getUTCMonth() === mese - 1 && d.getUTCDate() === giorno;
}

/** The quotation marks that open a quoted value in the five dictionaries. */
const VIRGOLETTE = /[«»“„"‹›]\s?$/u;

/**
 * The refusal's own text in the interface's words when the dictionary knows it, or null. A date
 * the program names is written as the interface writes dates; a value the text quotes is what
 * was typed, and stays exactly as typed, a date too.
 */
function testoDelDizionario(errore: unknown): string | null {
  if (!(errore instanceof Rifiuto) || !haTesto(errore.chiave)) return null;
  const modello = t(errore.chiave);
  const argomenti = errore.argomenti.map((a, i) => {
    const posto = modello.indexOf(`{${i}}`);
    const citato = posto > 0 && VIRGOLETTE.test(modello.slice(0, posto));
    return !citato && giornoDelCalendario(a) ? UiFormat.date(a) : a;
  });
  return t(errore.chiave, ...argomenti);
}

/** The reason of a failure, to go inside a sentence of the view ("… non allegato: {reason}"). */
export function testoRifiuto(errore: unknown): string {
  return testoDelDizionario(errore) ?? (errore instanceof Error ? errore.message : String(errore));
}

/**
 * The whole message of a failure as an error toast shows it: "Errore: " and the dictionary's
 * text for a refusal the interface knows, the program's text alone for any other.
 */
export function testoErrore(errore: unknown): string {
  const noto = testoDelDizionario(errore);
  if (noto !== null) return t('com.errore', noto);
  return errore instanceof Error ? errore.message : String(errore);
}
