// The shape the day and month fields share: a text field that shows the stored value as the
// interface language writes it, reads what is typed back into the stored form, and beside it a
// button that opens a pick. A text that names no value is never taken: the field goes back to
// what it held and a toast says why. The field hands over only changes: the stored form, or null
// when emptied.
import type { ComponentType, JSX } from 'preact';
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { usePannelloFluttuante } from '../hooks/usePannelloFluttuante';
import { useToast } from '../hooks/useToast';
import { posizionePannello } from '../lib/posizionePannello';

type Attributi = Omit<
  JSX.InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange' | 'onInput' | 'onFocus' | 'onBlur' | 'type'
>;

/** What a pick is given: where it opens, the value held, and where to hand the one picked. */
export interface PropsScelta {
  posizione: { top: number; left: number };
  scelto: string | null;
  onScegli: (iso: string) => void;
}

export interface Props extends Attributi {
  value: string | null;
  onChange: (valore: string | null) => void;
  /** The stored value as the interface writes it. */
  scrivi: (iso: string) => string;
  /** The stored value of a typed text; null when it names none. */
  leggi: (testo: string) => string | null;
  /** Why a typed text was refused. */
  rifiuto: (scritto: string) => string;
  /** The pick's button name. */
  etichettaScelta: string;
  /** The pick's height, to open it where it fits. */
  altezzaScelta: number;
  Scelta: ComponentType<PropsScelta>;
  /** Classes of the whole: the field with its button. */
  classeCampo?: string;
}

export function CampoCalendario({
  value,
  onChange,
  scrivi,
  leggi,
  rifiuto,
  etichettaScelta,
  altezzaScelta,
  Scelta,
  classeCampo,
  disabled,
  ...altri
}: Props) {
  const toast = useToast();
  const testo = useSignal<string | null>(null); // null while the field is not being edited
  const scelta = useSignal<{ top: number; left: number } | null>(null);
  const radice = useRef<HTMLSpanElement>(null);
  const mostrato = testo.value ?? (value ? scrivi(value) : '');

  function conferma(s: string) {
    testo.value = null;
    const scritto = s.trim();
    if (scritto === '') {
      if (value) onChange(null);
      return;
    }
    if (value && scritto === scrivi(value)) return;
    const iso = leggi(scritto);
    if (iso === null) {
      toast(rifiuto(scritto), 'error');
      return;
    }
    if (iso !== value) onChange(iso);
  }

  function apriChiudi(bottone: HTMLButtonElement) {
    if (scelta.value) {
      scelta.value = null;
      return;
    }
    scelta.value = posizionePannello(bottone.getBoundingClientRect(), 232, altezzaScelta);
  }

  const aperto = scelta.value !== null;
  usePannelloFluttuante(aperto, radice, () => (scelta.value = null));

  return (
    <span class={`data-campo ${classeCampo ?? ''}`} ref={radice}>
      <input
        {...altri}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        disabled={disabled}
        value={mostrato}
        onFocus={(e) => (testo.value = e.currentTarget.value)}
        onInput={(e) => (testo.value = e.currentTarget.value)}
        onBlur={(e) => conferma(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') e.currentTarget.blur();
        }}
      />
      <button
        type="button"
        class="data-apri"
        title={etichettaScelta}
        aria-label={etichettaScelta}
        aria-expanded={aperto}
        disabled={disabled}
        onClick={(e) => apriChiudi(e.currentTarget)}
      >
        <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.4">
          <path d="M2.5 3.5 H13.5 V13.5 H2.5 Z M2.5 6.5 H13.5 M5.5 2 V4.5 M10.5 2 V4.5" />
        </svg>
      </button>
      {scelta.value && (
        <Scelta
          posizione={scelta.value}
          scelto={value}
          onScegli={(iso) => {
            scelta.value = null;
            if (iso !== value) onChange(iso);
          }}
        />
      )}
    </span>
  );
}
