// A decimal field: shows the formatted value at rest, with every decimal it keeps, and the raw
// one while typing, and reads what is typed with either separator. A text that is neither empty
// nor a number is never taken as a value: it would silently replace a factor or a price the user
// meant to keep. A number written with the other language's marks, outside the field's range,
// with decimals in a field of whole numbers or with more decimals than the field keeps is
// refused the same way, with a message that says why.
import type { JSX } from 'preact';
import { useRef } from 'preact/hooks';
import { useSignal } from '@preact/signals';
import { decimaliDi, leggiTestoNumero, round2, scriviEsatto, scriviNumero } from '../lib/numeri';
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
  /** The greatest value taken; a larger one is refused. */
  massimo?: number;
  /** The most decimals a value may have (a quantity keeps three); one with more is refused. */
  decimaliMassimi?: number;
  /** Called with the text when it is refused (the field has gone back to its value). */
  onRifiuto?: (testo: string) => void;
  /** An amount in euro: the committed value is rounded to cents before it is shown and saved. */
  centesimi?: boolean;
  /** The text of the value at rest, when the field shows it as the papers print it (the raw value still comes up for editing). */
  formatta?: (valore: number) => string;
}

/** The range of a field as its refusal names it: "≥ 0", "> 0", "≤ 2100", "1900–2100". */
function intervallo(minimo: number | undefined, escluso: boolean, massimo: number | undefined): string {
  const n = (x: number) => scriviNumero(x, Number.isInteger(x) ? 0 : 2, false);
  if (minimo !== undefined && massimo !== undefined && !escluso) return `${n(minimo)}–${n(massimo)}`;
  const parti: string[] = [];
  if (minimo !== undefined) parti.push(`${escluso ? '>' : '≥'} ${n(minimo)}`);
  if (massimo !== undefined) parti.push(`≤ ${n(massimo)}`);
  return parti.join(', ');
}

/** The refusal of a value with more decimals than the field keeps, or null when it has no more. */
function oltreDecimali(testo: string, n: number, massimi: number | undefined): string | null {
  if (massimi === undefined || decimaliDi(n) <= massimi) return null;
  return t('com.numeroDecimali', testo, String(massimi));
}

/** The text a field takes the focus with: 0 comes up empty, unless empty means something else. */
function grezzo(valore: number | null, vuotoDistinto: boolean): string {
  if (valore === null || (valore === 0 && !vuotoDistinto)) return '';
  return scriviEsatto(valore, 0, false);
}

/**
 * The largest value any number field takes, in absolute value: the program stores nothing beyond
 * it (a safety copy holding such a number could not be restored), as it reads nothing beyond it
 * from a file.
 */
const LIMITE_NUMERO = 1e15;

/** What a typed text gives the field: the value to take, or the message that refuses it. */
type Esito = { valore: number | null } | { rifiuto: string };

export function NumberInput({
  value,
  onChange,
  onCommit,
  decimali = 2,
  consentiVuoto = false,
  raggruppa = true,
  minimo,
  minimoEscluso = false,
  massimo,
  onRifiuto,
  decimaliMassimi,
  centesimi = false,
  formatta,
  class: classe,
  onKeyDown,
  ...altri
}: Props) {
  const testo = useSignal<string | null>(null); // null while the field is not being edited
  const toast = useToast();
  // The value the field held when it took the focus, restored when what is typed is no number.
  const iniziale = useRef<number | null>(value);
  // The raw text the field took the focus with: left as it was, it stands for the value itself,
  // not for its text, which shows at most ten decimals (a computed share keeps the rest).
  const grezzoIniziale = useRef<string | null>(null);
  const vuoto = (s: string) => s.trim() === '';
  const valoreVuoto = consentiVuoto ? null : 0;
  const mostrato =
    testo.value ?? (value === null ? '' : formatta ? formatta(value) : scriviEsatto(value, decimali, raggruppa));
  const fuori = (n: number) =>
    (minimo !== undefined && (minimoEscluso ? n <= minimo : n < minimo)) || (massimo !== undefined && n > massimo);
  const esito = (s: string): Esito => {
    if (vuoto(s)) return { valore: valoreVuoto };
    const letto = leggiTestoNumero(s);
    if (letto.tipo === 'nessuno') return { rifiuto: t('com.numeroNonValido', s) };
    if (letto.tipo === 'altriSegni') return { rifiuto: t('com.numeroAltriSegni', s, scriviEsatto(letto.valore, 0, raggruppa)) };
    const n = letto.valore;
    if (decimali === 0 && !Number.isInteger(n)) return { rifiuto: t('com.numeroIntero', s) };
    const troppi = oltreDecimali(s, n, decimaliMassimi);
    if (troppi) return { rifiuto: troppi };
    if (fuori(n)) return { rifiuto: t('com.numeroFuoriIntervallo', s, intervallo(minimo, minimoEscluso, massimo)) };
    if (Math.abs(n) > LIMITE_NUMERO) return { rifiuto: t('com.numeroFuoriIntervallo', s, '±10¹⁵') };
    return { valore: n };
  };

  return (
    <input
      inputMode="decimal"
      {...altri}
      type="text"
      class={`numero ${classe ?? ''}`}
      value={mostrato}
      onFocus={(e) => {
        iniziale.current = value;
        const campo = e.currentTarget;
        const raw = grezzo(value, consentiVuoto);
        grezzoIniziale.current = raw;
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
        const esitoTesto = esito(s);
        if ('valore' in esitoTesto) onChange?.(esitoTesto.valore);
      }}
      onBlur={(e) => {
        const s = e.currentTarget.value;
        testo.value = null;
        const esitoTesto = esito(s);
        if ('rifiuto' in esitoTesto) {
          if (value !== iniziale.current) onChange?.(iniziale.current);
          toast(esitoTesto.rifiuto, 'error');
          onRifiuto?.(s);
          return;
        }
        const intatto = s === grezzoIniziale.current && value !== null && value === iniziale.current;
        const letto = intatto ? value : esitoTesto.valore;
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
