import { useRef, useState } from 'preact/hooks';

/** Leaving the field with this text: the save it starts, if any, which the field waits for. */
export type Lascia = (testo: string) => Promise<unknown> | void;

type Campo = HTMLInputElement | HTMLTextAreaElement;

/**
 * The text a field saved when it is left shows: its own while the user is in it, and after the
 * user has left it until the save that leaving started has answered; the given value otherwise.
 * A field redrawn with the stored value while the user types (a save of another field answered,
 * a list read again) would otherwise lose every key typed since it took the focus: the page
 * writes a field's value whenever it differs from what the field holds.
 *
 * The text is kept outside the drawing, so typing draws nothing; only the end of a hold draws
 * the field again, to show the stored value if it differs from what was typed.
 */
export function useTestoProprio(valore: string, onLascia: Lascia | undefined) {
  // The field's own text, or null when it shows `valore`.
  const proprio = useRef<string | null>(null);
  // Each focus and each leave starts a new hold; an answer ends only the hold it belongs to.
  const giro = useRef(0);
  const [, ridisegna] = useState(0);

  const rilascia = (mio: number, campo: Campo) => {
    if (giro.current !== mio || document.activeElement === campo) return;
    proprio.current = null;
    ridisegna((n) => n + 1);
  };

  return {
    mostrato: proprio.current ?? valore,
    onFocus: (e: { currentTarget: Campo }) => {
      giro.current++;
      proprio.current = e.currentTarget.value;
    },
    onInput: (e: { currentTarget: Campo }) => {
      proprio.current = e.currentTarget.value;
    },
    onBlur: (e: { currentTarget: Campo }) => {
      const campo = e.currentTarget;
      const mio = ++giro.current;
      proprio.current = campo.value;
      const salvataggio = onLascia?.(campo.value);
      if (salvataggio) {
        salvataggio.then(
          () => rilascia(mio, campo),
          () => rilascia(mio, campo),
        );
      } else {
        rilascia(mio, campo);
      }
    },
  };
}
