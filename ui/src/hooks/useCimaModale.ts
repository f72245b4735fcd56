import { useLayoutEffect, useRef } from 'preact/hooks';

// Dialogs open over one another (a confirmation over a form): keys belong to the topmost only.
const pila: object[] = [];

/** Registers an open dialog; the returned function tells whether it is the topmost one. */
export function useCimaModale(): () => boolean {
  const io = useRef({});
  // Registered before the dialog is painted, with the keys its own hook catches from then on.
  useLayoutEffect(() => {
    const me = io.current;
    pila.push(me);
    return () => {
      const i = pila.lastIndexOf(me);
      if (i >= 0) pila.splice(i, 1);
    };
  }, []);
  return () => pila[pila.length - 1] === io.current;
}
