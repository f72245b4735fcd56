import { useEffect, type MutableRef } from 'preact/hooks';

/**
 * A strip wider than the window (a project's tabs) scrolls sideways with the mouse wheel, and
 * keeps its pressed element in view whenever `chiave` changes.
 */
export function useScorriOrizzontale(striscia: MutableRef<HTMLElement | null>, chiave: unknown): void {
  useEffect(() => {
    const el = striscia.current;
    if (!el) return;
    const ruota = (e: WheelEvent) => {
      if (el.scrollWidth <= el.clientWidth || Math.abs(e.deltaX) > Math.abs(e.deltaY)) return;
      e.preventDefault();
      el.scrollLeft += e.deltaY;
    };
    el.addEventListener('wheel', ruota, { passive: false });
    return () => el.removeEventListener('wheel', ruota);
  }, []);

  useEffect(() => {
    striscia.current?.querySelector('.attiva')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }, [chiave]);
}
