import { useEffect } from 'preact/hooks';
import { useLatest } from './useLatest';

/** Calls `azione` every `ms` while the component lives. */
export function useInterval(azione: () => void, ms: number): void {
  const ultima = useLatest(azione);
  useEffect(() => {
    const timer = setInterval(() => ultima.current(), ms);
    return () => clearInterval(timer);
  }, [ms]);
}
