import { useSignal } from '@preact/signals';
import { useBackendEvent } from './useBackendEvent';
import { useTimeout } from './useTimeout';
import { condizioniAccettate } from '../overlays/condizioni';

export const DURATA_SPLASH_MS = 1900;

/** The states of the splash, about screen, release notes and terms box. */
export function useOverlay() {
  const splash = useSignal(true);
  const about = useSignal(false);
  const novita = useSignal(false);
  const terminiInAttesa = useSignal(!condizioniAccettate());

  useTimeout(() => (splash.value = false), DURATA_SPLASH_MS);
  useBackendEvent('show-about', () => (about.value = true));
  useBackendEvent('show-novita', () => (novita.value = true));

  return { splash, about, novita, terminiInAttesa };
}
