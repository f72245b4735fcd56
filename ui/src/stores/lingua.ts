// The interface language. (1) `tarvomelin.lingua` holds one of the five ids; anything else
// reads as Italian. (2) Every switch is announced with "tarvomelin:lingua" after the texts of
// the new language are current, so listeners redraw once, in the right language.
import type { Lingua } from '../i18n';
import { UiApi } from '../lib/api';
import { leggi, scrivi } from '../lib/archivio';
import { annuncia } from '../lib/eventi';
import { eLingua } from '../lib/lingue';
import { caricaDizionario, linguaAttiva } from '../lib/testi';

export const CHIAVE_LINGUA = 'tarvomelin.lingua';

/** The language kept by this page, Italian when none or an unknown one is stored. */
export function linguaSalvata(): Lingua {
  const valore = leggi(CHIAVE_LINGUA);
  return eLingua(valore) ? valore : 'it';
}

// Every switch gets the next number: a dictionary that arrives after a later switch has begun is
// not made current, so the language shown is the last one asked for.
let ultimaAttivazione = 0;

async function rendiAttiva(lingua: Lingua): Promise<void> {
  const mia = ++ultimaAttivazione;
  await caricaDizionario(lingua);
  if (mia !== ultimaAttivazione) return;
  linguaAttiva.value = lingua;
  scrivi(CHIAVE_LINGUA, lingua);
  document.documentElement.lang = lingua;
  annuncia('lingua');
}

// The program is told of each choice only after it has answered the one before: two quick
// switches must not reach it in the other order, or it would keep (and adopt at the next start)
// the language the user left. Choices made while a send is on its way are told as one, the last:
// a run of quick switches leaves one send behind it, not one per switch.
let invioLingua: Promise<unknown> = Promise.resolve();
let daComunicare: Lingua | null = null;

// The user's choices so far: the program's language, asked for at start, is adopted only if the
// user has chosen none while the program was answering.
let scelte = 0;

/** The user's choice: switches the page and tells the program (whose menu follows it). */
export async function setLingua(lingua: Lingua): Promise<void> {
  scelte++;
  await rendiAttiva(lingua);
  daComunicare = lingua;
  invioLingua = invioLingua
    .then(() => {
      const ultima = daComunicare;
      daComunicare = null;
      return ultima === null ? undefined : UiApi.impostaLinguaUi(ultima);
    })
    .catch(() => {});
}

/** Settles once the program has answered every choice made so far (a failure counts as answered). */
export function linguaComunicata(): Promise<void> {
  return invioLingua.then(() => undefined);
}

/**
 * At start: the language the program keeps, adopted when it differs from the page's own and the
 * user has chosen none meanwhile; it is not sent back to the program, which already has it. A
 * failure keeps the page's language.
 */
export async function adottaLinguaProgramma(): Promise<void> {
  const primaDellaDomanda = scelte;
  let valore: unknown;
  try {
    valore = await UiApi.linguaUi();
  } catch {
    return;
  }
  if (scelte !== primaDellaDomanda) return;
  if (eLingua(valore) && valore !== linguaAttiva.peek()) await rendiAttiva(valore);
}

/** First step of the page: the stored language with its dictionary, before anything is drawn. */
export async function avviaLingua(): Promise<void> {
  const lingua = linguaSalvata();
  await caricaDizionario(lingua);
  linguaAttiva.value = lingua;
  document.documentElement.lang = lingua;
}
