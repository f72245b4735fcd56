import { useSignal } from '@preact/signals';
import { UiApi } from '../lib/api';
import type { Prezzario } from '../lib/tipi';
import { useCaricamento } from './useCaricamento';

/** Every price list and the project's chosen ones in priority order; failures leave them empty. */
export function usePrezzariProgetto(projectId: string) {
  const tutti = useSignal<Prezzario[]>([]);
  const scelti = useSignal<Prezzario[]>([]);

  useCaricamento(() => UiApi.listPrezzari(), { applica: (l) => (tutti.value = l), errore: false }, [projectId]);
  useCaricamento(
    () => UiApi.listProjectPrezzari(projectId),
    { applica: (l) => (scelti.value = l), errore: false },
    [projectId],
  );

  return { tutti, scelti };
}

export type PrezzariProgetto = ReturnType<typeof usePrezzariProgetto>;
