import { useEffect } from 'preact/hooks';
import { listen } from '../transport';
import { useLatest } from './useLatest';

/** Calls `handler` with the payload of every program event `nome` while the component lives. */
export function useBackendEvent(nome: string, handler: (payload: unknown) => void): void {
  const ultimo = useLatest(handler);
  useEffect(() => listen(nome, (payload) => ultimo.current(payload)), [nome]);
}
