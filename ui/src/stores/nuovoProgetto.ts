// Defaults of new projects: their documents' language (null: as the interface) and profile.
import { signal } from '@preact/signals';
import { UiApi } from '../lib/api';
import { annuncia } from '../lib/eventi';

export interface NuovoProgetto {
  lingua: string | null;
  profilo: 'it' | 'intl';
}

export const nuovoProgetto = signal<NuovoProgetto>({ lingua: null, profilo: 'it' });

/** At start: the defaults the program keeps; a failure keeps {null, "it"}. */
export async function caricaNuovoProgetto(): Promise<void> {
  try {
    const risposta = await UiApi.preferenzeNuovoProgetto();
    if (!Array.isArray(risposta)) return;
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
  nuovoProgetto.value = { ...valore };
  annuncia('nuovoProgetto');
  UiApi.impostaPreferenzeNuovoProgetto(valore.lingua, valore.profilo).catch(() => {});
}
