import { useSignal } from '@preact/signals';
import { UiApi } from '../lib/api';
import type { Prezzario } from '../lib/tipi';
import { useCaricamento } from './useCaricamento';

/** Every price list and the project's chosen ones in priority order; failures leave them empty. */
export function usePrezzariProgetto(projectId: string) {
  const tutti = useSignal<Prezzario[]>([]);
  const scelti = useSignal<Prezzario[]>([]);

  const ricaricaTutti = useCaricamento(
    () => UiApi.listPrezzari(),
    { applica: (l) => (tutti.value = l), errore: false },
    [projectId],
  );
  const ricaricaScelti = useCaricamento(
    () => UiApi.listProjectPrezzari(projectId),
    { applica: (l) => (scelti.value = l), errore: false },
    [projectId],
  );

  /** Reads both again: an imported bill may have brought its price lists along. */
  const ricarica = () => Promise.all([ricaricaTutti(), ricaricaScelti()]).then(() => undefined);

  return { tutti, scelti, ricarica };
}

export type PrezzariProgetto = ReturnType<typeof usePrezzariProgetto>;
