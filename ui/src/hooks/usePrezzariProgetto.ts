import { useComputed, useSignal } from '@preact/signals';
import { UiApi } from '../lib/api';
import type { Prezzario } from '../lib/tipi';
import { useCaricamento } from './useCaricamento';

/**
 * Every price list and the project's chosen ones in priority order, and whether that choice is
 * known; failures leave them empty.
 */
export function usePrezzariProgetto(projectId: string) {
  const tutti = useSignal<Prezzario[]>([]);
  const scelti = useSignal<Prezzario[]>([]);

  const ricaricaTutti = useCaricamento(
    () => UiApi.listPrezzari(),
    { applica: (l) => (tutti.value = l), errore: false },
    [projectId],
  );
  // The choice is known once read and while no reading is on its way: a change made before would
  // be built on a choice the page has not got, and undone by the answer.
  const letta = useSignal(false);
  const inLettura = useSignal(0);
  const ricaricaScelti = useCaricamento(
    async () => {
      inLettura.value++;
      try {
        return await UiApi.listProjectPrezzari(projectId);
      } finally {
        inLettura.value--;
      }
    },
    { applica: (l) => (scelti.value = l), errore: false, infine: () => (letta.value = true) },
    [projectId],
  );
  const sceltaNota = useComputed(() => letta.value && inLettura.value === 0);

  /** Reads both again: an imported bill may have brought its price lists along. */
  const ricarica = () => Promise.all([ricaricaTutti(), ricaricaScelti()]).then(() => undefined);

  return { tutti, scelti, sceltaNota, ricarica };
}

export type PrezzariProgetto = ReturnType<typeof usePrezzariProgetto>;
