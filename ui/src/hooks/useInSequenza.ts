import { useCallback, useRef } from 'preact/hooks';

/**
 * Runs the tasks given to it one after the other, each starting when the previous one has ended
 * (however it ended). Saves of a whole record go through it: two saves sent together could reach
 * the program in the other order, and the older record would then win.
 */
export function useInSequenza(): <T>(compito: () => Promise<T>) => Promise<T> {
  const coda = useRef<Promise<unknown>>(Promise.resolve());
  return useCallback(<T,>(compito: () => Promise<T>) => {
    const risultato = coda.current.then(compito, compito);
    coda.current = risultato.catch(() => undefined);
    return risultato;
  }, []);
}
