import { useSignal } from '@preact/signals';
import { useCallback, useEffect } from 'preact/hooks';
import { useToast } from '../../hooks/useToast';
import { t } from '../../lib/testi';
import type { Project } from '../../lib/tipi';
import { UiApi } from '../../lib/api';
import { useVivo } from './useVivo';

/**
 * Every project, archived ones included, newest change first; loaded when the list is shown and
 * again on `ricarica`. A failed load keeps the rows already shown and says why in a toast.
 */
export function useProgetti() {
  const progetti = useSignal<Project[]>([]);
  const caricamento = useSignal(true);
  const toast = useToast();
  const vivo = useVivo();

  const ricarica = useCallback(async () => {
    try {
      const elenco = await UiApi.listProjects(true);
      if (vivo.current) progetti.value = Array.isArray(elenco) ? elenco : [];
    } catch (messaggio) {
      if (vivo.current) toast(t('home.err.caricamento', String(messaggio)), 'error');
    } finally {
      if (vivo.current) caricamento.value = false;
    }
  }, [toast]);

  useEffect(() => {
    void ricarica();
  }, []);

  return { progetti, caricamento, ricarica };
}
