import { useSignal } from '@preact/signals';
import type { AvanzamentoXpwe } from '../lib/xpwe';
import { useBackendEvent } from './useBackendEvent';

/**
 * The percentage of the latest "xpwe-avanzamento" event about `path` (null before any); events
 * about another file are ignored, and none is heard once the component is gone.
 */
export function useAvanzamentoXpwe(path: string | null) {
  const percento = useSignal<number | null>(null);
  useBackendEvent('xpwe-avanzamento', (payload) => {
    const e = payload as AvanzamentoXpwe;
    if (!path || e?.path !== path || !(e.totale > 0)) return;
    percento.value = Math.min(100, Math.round((e.fatto / e.totale) * 100));
  });
  return percento;
}
