import { useEffect } from 'preact/hooks';
import { useLatest } from './useLatest';

/** Calls `azione` once after `ms`, unless the component goes away first. */
export function useTimeout(azione: () => void, ms: number): void {
  const ultima = useLatest(azione);
  useEffect(() => {
    const timer = setTimeout(() => ultima.current(), ms);
    return () => clearTimeout(timer);
  }, [ms]);
}
