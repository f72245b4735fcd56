// The five interface languages, in the order every language selector shows them.
import type { Lingua } from '../i18n';

export interface VoceLingua {
  id: Lingua;
  nome: string;
}

export const LINGUE_INTERFACCIA: readonly VoceLingua[] = [
  { id: 'it', nome: 'Italiano' },
  { id: 'en', nome: 'English' },
  { id: 'fr', nome: 'Français' },
  { id: 'de', nome: 'Deutsch' },
  { id: 'sl', nome: 'Slovenščina' },
];

/** True for exactly the five ids; anything else (other codes, capitals, blanks) is not a language. */
export function eLingua(valore: unknown): valore is Lingua {
  return typeof valore === 'string' && LINGUE_INTERFACCIA.some((l) => l.id === valore);
}
