// A one-line text field saved when the user leaves it: what the user types stays in it while a
// save of anything else answers, and until its own save has answered (see useTestoProprio).
import type { JSX } from 'preact';
import { useTestoProprio, type Lascia } from '../hooks/useTestoProprio';

type Attributi = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'value' | 'onBlur' | 'onFocus' | 'type'>;

interface Props extends Attributi {
  value: string;
  /** Leaving the field with its text; the save it returns, if any, holds the text until it answers. */
  onLascia?: Lascia;
}

export function TestoInput({ value, onLascia, onInput, ...altri }: Props) {
  const testo = useTestoProprio(value, onLascia);
  return (
    <input
      {...altri}
      type="text"
      value={testo.mostrato}
      onFocus={testo.onFocus}
      onBlur={testo.onBlur}
      onInput={(e) => {
        testo.onInput(e);
        if (typeof onInput === 'function') onInput(e);
      }}
    />
  );
}
