import { useEffect, useRef } from 'preact/hooks';

/** False once the component has gone away, so late answers are not applied to it. */
export function useVivo(): { readonly current: boolean } {
  const vivo = useRef(true);
  useEffect(() => {
    vivo.current = true;
    return () => {
      vivo.current = false;
    };
  }, []);
  return vivo;
}
