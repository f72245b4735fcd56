import { useEffect } from 'preact/hooks';
import { useLatest } from './useLatest';

/** Calls `handler` for every `nome` event on the window while the component lives. */
export function useWindowEvent<E extends Event = Event>(nome: string, handler: (e: E) => void): void {
  const ultimo = useLatest(handler);
  useEffect(() => {
    const ascolta = (e: Event) => ultimo.current(e as E);
    window.addEventListener(nome, ascolta);
    return () => window.removeEventListener(nome, ascolta);
  }, [nome]);
}
