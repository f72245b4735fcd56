import { useEffect, useRef } from 'preact/hooks';
import { elementoAttivo } from '../lib/fuoco';
import { useLatest } from './useLatest';

/** The longest an opener is waited for while it cannot take the focus. */
const ATTESA_MAX_MS = 120_000;
const PASSO_MS = 50;

/**
 * Focuses `dove`, or, while it cannot take the focus (a button disabled while the work it
 * started runs, as a document written once its save dialog has closed), as soon as it can, up
 * to `fine`: unless the focus has gone elsewhere meanwhile or `dove` has left the page.
 */
function rendiAppenaPuo(dove: HTMLElement, fine: number): void {
  if (elementoAttivo() || !dove.isConnected) return;
  dove.focus();
  if (document.activeElement === dove || performance.now() > fine) return;
  setTimeout(() => rendiAppenaPuo(dove, fine), PASSO_MS);
}

/**
 * Gives the focus back, when a dialog or a panel closes, to the element that had it when it opened
 * (the button pressed, the field in use), so that the keyboard goes on from there. `aperto` tells
 * whether it shows (always true for one that exists only while open). The opener is noted as the
 * render that opens it runs, before the dialog moves the focus into itself. The focus goes back
 * only when it was lost with what closed (it is on the page's body); a focus the closing action
 * put elsewhere stays. Without an opener (open from the start, or its opener gone from the page
 * meanwhile), the focus goes to `riserva()`, when given.
 */
export function useRitornoFocus(aperto = true, riserva?: () => HTMLElement | null | undefined): void {
  const apritore = useRef<HTMLElement | null>(null);
  const eraAperto = useRef(false);
  const altrimenti = useLatest(riserva);
  if (aperto && !eraAperto.current) apritore.current = elementoAttivo();
  eraAperto.current = aperto;

  useEffect(() => {
    if (!aperto) return;
    // An opener gone with what it was in (an entry of a menu that closed as the dialog opened):
    // the focus that menu gave back, by now, takes its place.
    const chi = apritore.current?.isConnected ? apritore.current : elementoAttivo();
    return () => {
      // After the closing render has taken the dialog out of the page.
      setTimeout(() => {
        if (elementoAttivo()?.isConnected) return;
        const dove = chi?.isConnected ? chi : altrimenti.current?.();
        if (dove) rendiAppenaPuo(dove, performance.now() + ATTESA_MAX_MS);
      }, 0);
    };
  }, [aperto]);
}
