// Where the user is: the top view, the open project and its tab, and the view to go back to
// when the preferences close. Lives in memory for the page's life; nothing here is stored.
import { signal } from '@preact/signals';
import type { Project } from '../lib/tipi';
import { mostraAnalisi } from '../stores/sezioni';
import type { IdScheda } from './schede';

export type Vista = 'progetti' | 'prezzari' | 'analisi' | 'preferenze';

export const vista = signal<Vista>('progetti');
export const progettoAperto = signal<Project | null>(null);
export const scheda = signal<IdScheda>('computo');
export const vistaRitorno = signal<Vista>('progetti');
/** Grows with every opening, so that reopening a project rebuilds its container. */
export const aperture = signal(0);

/** Shows the preferences, remembering the view to return to, and closes the project. */
export function apriPreferenze(): void {
  if (vista.peek() !== 'preferenze') vistaRitorno.value = vista.peek();
  vista.value = 'preferenze';
  progettoAperto.value = null;
}

/** Shows a top view and closes the open project. */
export function mostraVista(v: Vista): void {
  if (v === 'preferenze') return apriPreferenze();
  vista.value = v;
  progettoAperto.value = null;
}

/** Back from the preferences; the analyses view only if it is still switched on. */
export function chiudiPreferenze(): void {
  const ritorno = vistaRitorno.peek();
  vista.value = ritorno === 'analisi' && !mostraAnalisi.peek() ? 'progetti' : ritorno;
}

/** Opens a project on its bill, or a just-created one on its price lists. */
export function apriProgetto(progetto: Project, appenaCreato = false): void {
  vista.value = 'progetti';
  progettoAperto.value = progetto;
  scheda.value = appenaCreato ? 'prezzari' : 'computo';
  aperture.value++;
}

export function chiudiProgetto(): void {
  progettoAperto.value = null;
}

/** The saved record of the open project replaces the old one, so every gate follows it. */
export function aggiornaProgetto(progetto: Project): void {
  if (progettoAperto.peek()?.id === progetto.id) progettoAperto.value = progetto;
}
