import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';

export interface SchedeATurno<K extends string> {
  /** Spread on the element of role "tablist". */
  striscia: {
    ref: { current: HTMLDivElement | null };
    onKeyDown: (e: KeyboardEvent) => void;
    onFocusOut: (e: FocusEvent) => void;
  };
  /** The tab index of the tab `chiave`: 0 for the strip's one stop, -1 for the others. */
  tabIndex: (chiave: K) => 0 | -1;
  /** To call when a tab is chosen by a click: the strip's stop is the tab shown again. */
  scelta: () => void;
}

/**
 * A strip of tabs as the keyboard walks it: one stop of Tab, the tab shown; the arrows go from
 * tab to tab (round the ends), Home and End to the first and the last, and Enter or Space (the
 * tab's own click) shows the tab reached, so that walking the strip builds no view on the way.
 * Each tab carries `data-tab` = its key.
 */
export function useSchedeATurno<K extends string>(chiavi: readonly K[], mostrata: K): SchedeATurno<K> {
  const ref = useRef<HTMLDivElement | null>(null);
  const conFuoco = useSignal<K | null>(null);
  const fermata = conFuoco.value !== null && chiavi.includes(conFuoco.value) ? conFuoco.value : mostrata;

  const onKeyDown = (e: KeyboardEvent) => {
    const qui = chiavi.indexOf(fermata);
    const passi: Record<string, number> = { ArrowRight: qui + 1, ArrowLeft: qui - 1, Home: 0, End: chiavi.length - 1 };
    if (!(e.key in passi) || chiavi.length === 0 || e.altKey || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    const chiave = chiavi[(passi[e.key]! + chiavi.length) % chiavi.length]!;
    conFuoco.value = chiave;
    ref.current?.querySelector<HTMLElement>(`[data-tab="${CSS.escape(chiave)}"]`)?.focus();
  };
  // Left, the strip's one stop is the tab shown again.
  const onFocusOut = (e: FocusEvent) => {
    if (!ref.current?.contains(e.relatedTarget as Node | null)) conFuoco.value = null;
  };

  return {
    striscia: { ref, onKeyDown, onFocusOut },
    tabIndex: (chiave) => (chiave === fermata ? 0 : -1),
    scelta: () => (conFuoco.value = null),
  };
}
