import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useToast } from '../../hooks/useToast';
import { t } from '../../lib/testi';
import type { Project } from '../../lib/tipi';
import { UiApi } from '../../lib/api';

/**
 * Every project, archived ones included, newest change first; loaded when the list is shown and
 * again on `ricarica`. A failed load keeps the rows already shown and says why in a toast.
 */
export function useProgetti() {
  const progetti = useSignal<Project[]>([]);
  const caricamento = useSignal(true);
  const toast = useToast();

  const ricarica = useCaricamento(() => UiApi.listProjects(true), {
    applica: (elenco) => (progetti.value = Array.isArray(elenco) ? elenco : []),
    errore: (messaggio) => toast(t('home.err.caricamento', String(messaggio)), 'error'),
    infine: () => (caricamento.value = false),
  });

  return { progetti, caricamento, ricarica };
}
