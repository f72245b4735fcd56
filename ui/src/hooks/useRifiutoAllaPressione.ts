import { useRef } from 'preact/hooks';

/**
 * A press on a button that takes the focus from a field can make that field refuse what was
 * typed (its blur comes between the press and the click): the button's action must then not go
 * on as if the typed value had been taken, since the user would read "saved" over a refusal. A
 * refusal from before the press does not stop it. Spread `bottone` on the button, pass `segna`
 * as the field's `onRifiuto`, and skip the action while `rifiutato()`.
 */
export function useRifiutoAllaPressione() {
  const rifiutato = useRef(false);
  const dimentica = () => {
    rifiutato.current = false;
  };
  return {
    segna: () => {
      rifiutato.current = true;
    },
    rifiutato: () => rifiutato.current,
    bottone: { onPointerDown: dimentica, onKeyDown: dimentica },
  };
}
