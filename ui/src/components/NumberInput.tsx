// A decimal field: shows the formatted value at rest and the raw one while typing, and reads
// what is typed with either separator. A text that is neither empty nor a number is never taken
// as a value: it would silently replace a factor or a price the user meant to keep.
import type { JSX } from 'preact';
import { useRef } from 'preact/hooks';
import { useSignal } from '@preact/signals';
import { leggiNumero, round2, scriviNumero, separatoreDecimale } from '../lib/numeri';
import { t } from '../lib/testi';
import { useToast } from '../hooks/useToast';

type Attributi = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onInput' | 'onFocus' | 'onBlur'>;

interface Props extends Attributi {
  value: number | null;
  onChange?: (valore: number | null) => void;
  onCommit?: (valore: number | null) => void;
  decimali?: number;
  consentiVuoto?: boolean;
  raggruppa?: boolean;
  /** An amount in euro: the committed value is rounded to cents before it is shown and saved. */
  centesimi?: boolean;
}

function grezzo(valore: number | null): string {
  if (valore === null || valore === 0) return '';
  return String(valore).replace('.', separatoreDecimale());
}

export function NumberInput({
  value,
  onChange,
  onCommit,
  decimali = 2,
  consentiVuoto = false,
  raggruppa = true,
  centesimi = false,
  class: classe,
  ...altri
}: Props) {
  const testo = useSignal<string | null>(null); // null while the field is not being edited
  const toast = useToast();
  // The value the field held when it took the focus, restored when what is typed is no number.
  const iniziale = useRef<number | null>(value);
  const vuoto = (s: string) => s.trim() === '';
  const valoreVuoto = consentiVuoto ? null : 0;
  const mostrato = testo.value ?? (value === null ? '' : scriviNumero(value, decimali, raggruppa));

  return (
    <input
      {...altri}
      type="text"
      inputMode="decimal"
      class={`numero ${classe ?? ''}`}
      value={mostrato}
      onFocus={(e) => {
        iniziale.current = value;
        const campo = e.currentTarget;
        const raw = grezzo(value);
        // The raw text goes into the field here and now, selected, rather than at the next
        // drawing: typing that comes before that drawing would otherwise be overwritten by it.
        testo.value = raw;
        campo.value = raw;
        campo.select();
        // A click places the caret after the focus; the text is selected again once it has,
        // unless typing has begun meanwhile.
        setTimeout(() => {
          if (document.activeElement === campo && campo.value === raw) campo.select();
        }, 0);
      }}
      onInput={(e) => {
        const s = e.currentTarget.value;
        testo.value = s;
        const letto = vuoto(s) ? valoreVuoto : leggiNumero(s);
        if (letto !== null || vuoto(s)) onChange?.(letto);
      }}
      onBlur={(e) => {
        const s = e.currentTarget.value;
        testo.value = null;
        const letto = vuoto(s) ? valoreVuoto : leggiNumero(s);
        if (letto === null && !vuoto(s)) {
          if (value !== iniziale.current) onChange?.(iniziale.current);
          toast(t('com.numeroNonValido', s), 'error');
          return;
        }
        // A fraction of a cent would print rounded while totals add it unrounded.
        const valore = centesimi && letto !== null ? round2(letto) : letto;
        if (valore !== letto) onChange?.(valore);
        onCommit?.(valore);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
      }}
    />
  );
}
