import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { UiApi } from '../../lib/api';
import type { RubricaAnagrafica } from '../../lib/tipi';

/** The address-book entries by label; a failed load keeps the entries shown, silently. */
export function useRubrica() {
  const voci = useSignal<RubricaAnagrafica[]>([]);
  const ricarica = useCaricamento(() => UiApi.listRubrica(), {
    applica: (elenco) => {
      if (Array.isArray(elenco)) voci.value = elenco;
    },
    // The previous entries stay.
    errore: false,
  });
  return { voci, ricarica };
}
