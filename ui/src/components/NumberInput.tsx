// A decimal field: shows the formatted value at rest and the raw one while typing, and reads
// what is typed with either separator. A text that is neither empty nor a number is never taken
// as a value: it would silently replace a factor or a price the user meant to keep. A number
// below the field's least value is refused the same way, and a field without decimals hands
// over the whole number it shows, never the fraction typed.
import type { JSX } from 'preact';
import { useRef } from 'preact/hooks';
import { useSignal } from '@preact/signals';
import { leggiNumero, round2, roundImporto, scriviNumero, separatoreDecimale } from '../lib/numeri';
import { t } from '../lib/testi';
import { useToast } from '../hooks/useToast';

type Attributi = Omit<
  JSX.InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange' | 'onInput' | 'onFocus' | 'onBlur' | 'min' | 'max'
>;

interface Props extends Attributi {
  value: number | null;
  onChange?: (valore: number | null) => void;
  onCommit?: (valore: number | null) => void;
  decimali?: number;
  consentiVuoto?: boolean;
  raggruppa?: boolean;
  /** The least value taken; a smaller one is refused. */
  minimo?: number;
  /** The least value itself is refused too (the values taken are above it). */
  minimoEscluso?: boolean;
  /** An amount in euro: the committed value is rounded to cents before it is shown and saved. */
  centesimi?: boolean;
}

/** The range of a field as its refusal names it: "≥ 0", "> 0". */
function intervallo(minimo: number, escluso: boolean): string {
  const n = scriviNumero(minimo, Number.isInteger(minimo) ? 0 : 2, false);
  return `${escluso ? '>' : '≥'} ${n}`;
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
  minimo,
  minimoEscluso = false,
  centesimi = false,
  class: classe,
  onKeyDown,
  ...altri
}: Props) {
  const testo = useSignal<string | null>(null); // null while the field is not being edited
  const toast = useToast();
  // The value the field held when it took the focus, restored when what is typed is no number.
  const iniziale = useRef<number | null>(value);
  const vuoto = (s: string) => s.trim() === '';
  const valoreVuoto = consentiVuoto ? null : 0;
  const mostrato = testo.value ?? (value === null ? '' : scriviNumero(value, decimali, raggruppa));
  // The value a text stands for: the empty value, the number read (whole when the field shows no
  // decimals, halves away from zero as it is shown), or undefined when it is no number at all.
  const leggi = (s: string): number | null | undefined => {
    if (vuoto(s)) return valoreVuoto;
    const n = leggiNumero(s);
    if (n === null) return undefined;
    return decimali === 0 ? roundImporto(n, 0) : n;
  };
  const fuori = (n: number | null | undefined) =>
    typeof n === 'number' && minimo !== undefined && (minimoEscluso ? n <= minimo : n < minimo);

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
        const letto = leggi(s);
        if (letto !== undefined && !fuori(letto)) onChange?.(letto);
      }}
      onBlur={(e) => {
        const s = e.currentTarget.value;
        testo.value = null;
        const letto = leggi(s);
        if (letto === undefined || fuori(letto)) {
          if (value !== iniziale.current) onChange?.(iniziale.current);
          toast(
            letto === undefined
              ? t('com.numeroNonValido', s)
              : t('com.numeroFuoriIntervallo', s, intervallo(minimo!, minimoEscluso)),
            'error',
          );
          return;
        }
        // A fraction of a cent would print rounded while totals add it unrounded.
        const valore = centesimi && letto !== null ? round2(letto) : letto;
        if (valore !== letto) onChange?.(valore);
        onCommit?.(valore);
      }}
      onKeyDown={(e) => {
        onKeyDown?.(e);
        if (e.key === 'Enter' && !e.defaultPrevented) e.currentTarget.blur();
      }}
    />
  );
}
