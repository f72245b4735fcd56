import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';
import { useLatest } from './useLatest';
import { useRitornoFocus } from './useRitornoFocus';

/**
 * While `aperto`, a panel floating fixed on the window (a menu, a calendar) is closed by a mouse
 * press outside `radice`, by Escape, by any scroll and by a window resize: fixed to the window,
 * it would otherwise drift away from the button it belongs to. Escape is taken before any dialog
 * below sees it, so that it closes the panel only. Closed, it gives the focus back to what had it
 * when it opened (see `useRitornoFocus`).
 */
export function usePannelloFluttuante(aperto: boolean, radice: RefObject<HTMLElement>, chiudi: () => void): void {
  const chiudiOra = useLatest(chiudi);
  useRitornoFocus(aperto);
  useEffect(() => {
    if (!aperto) return;
    const chiudiPannello = () => chiudiOra.current();
    const premuto = (e: MouseEvent) => {
      if (!(e.target instanceof Node) || !radice.current?.contains(e.target)) chiudiPannello();
    };
    const tasto = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      chiudiPannello();
    };
    document.addEventListener('mousedown', premuto);
    window.addEventListener('keydown', tasto, true);
    window.addEventListener('scroll', chiudiPannello, true);
    window.addEventListener('resize', chiudiPannello);
    return () => {
      document.removeEventListener('mousedown', premuto);
      window.removeEventListener('keydown', tasto, true);
      window.removeEventListener('scroll', chiudiPannello, true);
      window.removeEventListener('resize', chiudiPannello);
    };
  }, [aperto]);
}
