// The user's professional roles. The program keeps them; choosing roles rewrites the section
// switches to what the program says those roles need, except that choosing none keeps them.
import { signal } from '@preact/signals';
import { UiApi } from '../lib/api';
import { annuncia } from '../lib/eventi';
import { SEZIONI, setSezioni, type Sezioni } from './sezioni';

export const RUOLI = [
  'dl',
  'rup',
  'progettista',
  'impresa',
  'privato',
  'amministratore',
  'sicurezza',
  'detrazioni',
] as const;

export type IdRuolo = (typeof RUOLI)[number];

export const ruoli = signal<IdRuolo[]>([]);

/** The known role ids of a stored text, in its order, each once. */
export function leggiRuoli(testo: string): IdRuolo[] {
  const out: IdRuolo[] = [];
  for (const pezzo of testo.split(',')) {
    const id = pezzo.trim();
    if ((RUOLI as readonly string[]).includes(id) && !out.includes(id as IdRuolo)) out.push(id as IdRuolo);
  }
  return out;
}

/** At start: the roles the program keeps. A failure keeps the empty list. */
export async function caricaRuoli(): Promise<void> {
  try {
    const testo = await UiApi.ruoliUtente();
    ruoli.value = leggiRuoli(typeof testo === 'string' ? testo : '');
    annuncia('ruoli');
  } catch {
    // The page works without roles; the switches stay as stored.
  }
}

/** The user's new roles: stored, then (unless none) the switches become those the roles need. */
export async function setRuoli(lista: IdRuolo[]): Promise<void> {
  ruoli.value = [...lista];
  annuncia('ruoli');
  const testo = lista.join(',');
  try {
    await UiApi.impostaRuoliUtente(testo);
    if (lista.length === 0) return;
    const attive = await UiApi.sezioniPerRuoli(testo);
    const oggetto: Sezioni = {};
    for (const id of SEZIONI) oggetto[id] = Array.isArray(attive) && attive.includes(id);
    setSezioni(oggetto);
  } catch {
    // Roles stay chosen in the page; the switches keep their values.
  }
}
