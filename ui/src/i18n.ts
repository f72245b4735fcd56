// The interface's dictionaries: the same files the program embeds. Italian is part of the main
// script; every other language is a separate chunk, fetched the first time it is asked for.
// A failed load is not retried: the language stays without a dictionary for this page.
import it from '../../i18n/it.json';

export type Lingua = 'it' | 'en' | 'fr' | 'de' | 'sl';
export type Dizionario = Readonly<Record<string, string>>;

export const LINGUE: readonly Lingua[] = ['it', 'en', 'fr', 'de', 'sl'];

type Module = { default: Dizionario };

// Literal import() calls, one per language, so that the build makes one chunk for each.
const loaders: Record<Exclude<Lingua, 'it'>, () => Promise<Module>> = {
  en: () => import('../../i18n/en.json') as Promise<Module>,
  fr: () => import('../../i18n/fr.json') as Promise<Module>,
  de: () => import('../../i18n/de.json') as Promise<Module>,
  sl: () => import('../../i18n/sl.json') as Promise<Module>,
};

const loaded = new Map<Lingua, Promise<Dizionario | null>>([['it', Promise.resolve(it as Dizionario)]]);

/** The dictionary of `lingua`, or null when its chunk could not be loaded. */
export function loadDictionary(lingua: Lingua): Promise<Dizionario | null> {
  let pending = loaded.get(lingua);
  if (!pending) {
    pending = loaders[lingua as Exclude<Lingua, 'it'>]().then(
      (module) => module.default,
      () => null,
    );
    loaded.set(lingua, pending);
  }
  return pending;
}
