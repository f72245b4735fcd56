import { useSignal } from '@preact/signals';
import { useCallback, useEffect } from 'preact/hooks';
import { useVivo } from '../progetti/useVivo';
import { UiApi } from '../../lib/api';
import type { RubricaAnagrafica } from '../../lib/tipi';

/** The address-book entries by label; a failed load keeps the entries shown, silently. */
export function useRubrica() {
  const voci = useSignal<RubricaAnagrafica[]>([]);
  const vivo = useVivo();
  const ricarica = useCallback(async () => {
    try {
      const elenco = await UiApi.listRubrica();
      if (vivo.current && Array.isArray(elenco)) voci.value = elenco;
    } catch {
      // The previous entries stay.
    }
  }, []);
  useEffect(() => {
    void ricarica();
  }, []);
  return { voci, ricarica };
}
