import { useRef } from 'preact/hooks';

/** A ref that always holds the latest value, for listeners added once that must call it. */
export function useLatest<T>(valore: T): { readonly current: T } {
  const ref = useRef(valore);
  ref.current = valore;
  return ref;
}
