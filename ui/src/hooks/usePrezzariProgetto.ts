import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { UiApi } from '../lib/api';
import type { Prezzario } from '../lib/tipi';

/** Every price list and the project's chosen ones in priority order; failures leave them empty. */
export function usePrezzariProgetto(projectId: string) {
  const tutti = useSignal<Prezzario[]>([]);
  const scelti = useSignal<Prezzario[]>([]);

  useEffect(() => {
    let vivo = true;
    UiApi.listPrezzari().then(
      (l) => vivo && (tutti.value = l),
      () => {},
    );
    UiApi.listProjectPrezzari(projectId).then(
      (l) => vivo && (scelti.value = l),
      () => {},
    );
    return () => {
      vivo = false;
    };
  }, [projectId]);

  return { tutti, scelti };
}
