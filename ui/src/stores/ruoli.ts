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

// The user's choices so far: an answer asked for before the latest choice holds older roles.
let scelte = 0;
// The choices reach the program one after the other, each with the switches it asks for.
let invio: Promise<unknown> = Promise.resolve();

/** At start: the roles the program keeps, unless the user has chosen some meanwhile. A failure keeps the empty list. */
export async function caricaRuoli(): Promise<void> {
  const primaDellaDomanda = scelte;
  try {
    const testo = await UiApi.ruoliUtente();
    if (scelte !== primaDellaDomanda) return;
    ruoli.value = leggiRuoli(typeof testo === 'string' ? testo : '');
    annuncia('ruoli');
  } catch {
    // The page works without roles; the switches stay as stored.
  }
}

/**
 * The user's new roles: stored, then (unless none) the switches become those the roles need.
 * Each choice is stored after the one before it; the switches of a choice followed by another
 * before they came are not set, so two quick choices leave those of the second.
 */
export function setRuoli(lista: IdRuolo[]): Promise<void> {
  const mia = ++scelte;
  ruoli.value = [...lista];
  annuncia('ruoli');
  const testo = lista.join(',');
  const fatto = invio.then(async () => {
    try {
      await UiApi.impostaRuoliUtente(testo);
      if (lista.length === 0 || mia !== scelte) return;
      const attive = await UiApi.sezioniPerRuoli(testo);
      if (mia !== scelte) return;
      const oggetto: Sezioni = {};
      for (const id of SEZIONI) oggetto[id] = Array.isArray(attive) && attive.includes(id);
      setSezioni(oggetto);
    } catch {
      // Roles stay chosen in the page; the switches keep their values.
    }
  });
  invio = fatto;
  return fatto;
}
