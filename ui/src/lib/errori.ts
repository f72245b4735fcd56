// How a failure is said to the user. A refusal that the program gave a dictionary key is said in
// the interface's language, its dates written as the interface writes dates; any other failure
// is said in the program's own words, alone: never the program's Italian inside a sentence of
// another language.
import { Rifiuto } from '../transport';
import { UiFormat } from './formati';
import { haTesto, t } from './testi';

const DATA_ISO = /^\d{4}-\d{2}-\d{2}$/;

/** The refusal's own text in the interface's words when the dictionary knows it, or null. */
function testoDelDizionario(errore: unknown): string | null {
  if (!(errore instanceof Rifiuto) || !haTesto(errore.chiave)) return null;
  const argomenti = errore.argomenti.map((a) => (DATA_ISO.test(a) ? UiFormat.date(a) : a));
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
