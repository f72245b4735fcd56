// A decimal field: shows the formatted value at rest and the raw one while typing, and reads
// what is typed with either separator.
import type { JSX } from 'preact';
import { useSignal } from '@preact/signals';
import { leggiNumero, scriviNumero, separatoreDecimale } from '../lib/numeri';

type Attributi = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onInput' | 'onFocus' | 'onBlur'>;

interface Props extends Attributi {
  value: number | null;
  onChange?: (valore: number | null) => void;
  onCommit?: (valore: number | null) => void;
  decimali?: number;
  consentiVuoto?: boolean;
  raggruppa?: boolean;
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
  class: classe,
  ...altri
}: Props) {
  const testo = useSignal<string | null>(null); // null while the field is not being edited
  const leggiValore = (s: string) => leggiNumero(s) ?? (consentiVuoto ? null : 0);
  const mostrato = testo.value ?? (value === null ? '' : scriviNumero(value, decimali, raggruppa));

  return (
    <input
      {...altri}
      type="text"
      inputMode="decimal"
      class={`numero ${classe ?? ''}`}
      value={mostrato}
      onFocus={(e) => {
        testo.value = grezzo(value);
        const campo = e.currentTarget;
        setTimeout(() => campo.select(), 0);
      }}
      onInput={(e) => {
        testo.value = e.currentTarget.value;
        onChange?.(leggiValore(e.currentTarget.value));
      }}
      onBlur={(e) => {
        const letto = leggiValore(e.currentTarget.value);
        testo.value = null;
        onCommit?.(letto);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
      }}
    />
  );
}
