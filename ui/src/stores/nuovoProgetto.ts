// Defaults of new projects: their documents' language (null: as the interface) and profile.
import { signal } from '@preact/signals';
import { UiApi } from '../lib/api';
import { annuncia } from '../lib/eventi';

export interface NuovoProgetto {
  lingua: string | null;
  profilo: 'it' | 'intl';
}

export const nuovoProgetto = signal<NuovoProgetto>({ lingua: null, profilo: 'it' });

// The user's choices so far: an answer asked for before the latest choice holds older defaults.
let scelte = 0;
// The choices reach the program one after the other, so it keeps the last.
let invio: Promise<unknown> = Promise.resolve();

/** At start: the defaults the program keeps, unless the user has chosen some meanwhile; a failure keeps {null, "it"}. */
export async function caricaNuovoProgetto(): Promise<void> {
  const primaDellaDomanda = scelte;
  try {
    const risposta = await UiApi.preferenzeNuovoProgetto();
    if (!Array.isArray(risposta) || scelte !== primaDellaDomanda) return;
    const [lingua, profilo] = risposta;
    nuovoProgetto.value = {
      lingua: typeof lingua === 'string' ? lingua : null,
      profilo: profilo === 'intl' ? 'intl' : 'it',
    };
    annuncia('nuovoProgetto');
  } catch {
    // Defaults stay as they are.
  }
}

export function setNuovoProgetto(valore: NuovoProgetto): void {
  scelte++;
  nuovoProgetto.value = { ...valore };
  annuncia('nuovoProgetto');
  invio = invio.then(() => UiApi.impostaPreferenzeNuovoProgetto(valore.lingua, valore.profilo)).catch(() => {});
}
