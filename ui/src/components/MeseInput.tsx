// A month field: shows the stored month as the interface language writes it ("06/2024"), reads a
// month typed that way or in the stored form, and hands over the stored form ("2024-06"). A text
// that names no month is never taken: the field goes back to what it held and a toast says why.
// A month kept in some other form shows as kept, marked, until it is typed again. Beside it a
// pick from a year's months.
import type { JSX } from 'preact';
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { useLingua } from '../hooks/useLingua';
import { usePannelloFluttuante } from '../hooks/usePannelloFluttuante';
import { useToast } from '../hooks/useToast';
import { posizionePannello } from '../lib/posizionePannello';
import { isoMese, leggiMese, partiMese, scriviMese } from '../lib/mesi';
import { oggiLocale } from '../lib/oggi';
import { localeAttivo } from '../lib/testi';

type Attributi = Omit<
  JSX.InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange' | 'onInput' | 'onFocus' | 'onBlur' | 'type' | 'placeholder'
>;

interface Props extends Attributi {
  value: string | null;
  /** The month chosen, in its stored form; null when the field is emptied. Called only on a change. */
  onChange: (valore: string | null) => void;
}

export function MeseInput({ value, onChange, class: classe, disabled, ...altri }: Props) {
  const t = useLingua();
  const toast = useToast();
  const testo = useSignal<string | null>(null); // null while the field is not being edited
  const scelta = useSignal<{ top: number; left: number } | null>(null);
  const radice = useRef<HTMLSpanElement>(null);
  const mostrato = testo.value ?? (value ? scriviMese(value) : '');
  const daRiscrivere = !!value && partiMese(value) === null;

  function conferma(s: string) {
    testo.value = null;
    const scritto = s.trim();
    if (scritto === '') {
      if (value) onChange(null);
      return;
    }
    if (value && scritto === scriviMese(value)) return;
    const iso = leggiMese(scritto);
    if (iso === null) {
      toast(t('comp.mese.nonValido', scritto), 'error');
      return;
    }
    if (iso !== value) onChange(iso);
  }

  function apriChiudi(bottone: HTMLButtonElement) {
    if (scelta.value) {
      scelta.value = null;
      return;
    }
    scelta.value = posizionePannello(bottone.getBoundingClientRect(), 232, 170);
  }

  const aperto = scelta.value !== null;
  usePannelloFluttuante(aperto, radice, () => (scelta.value = null));

  return (
    <span class={`data-campo mese-campo ${classe ?? ''}`} ref={radice}>
      <input
        {...altri}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        disabled={disabled}
        placeholder={scriviMese(oggiLocale().slice(0, 7))}
        value={mostrato}
        aria-invalid={daRiscrivere || undefined}
        title={daRiscrivere ? t('comp.mese.daRiscrivere', value) : undefined}
        class={daRiscrivere ? 'da-riscrivere' : undefined}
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
        title={t('comp.mese.scegli')}
        aria-label={t('comp.mese.scegli')}
        aria-expanded={aperto}
        disabled={disabled}
        onClick={(e) => apriChiudi(e.currentTarget)}
      >
        <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.4">
          <path d="M2.5 3.5 H13.5 V13.5 H2.5 Z M2.5 6.5 H13.5 M5.5 2 V4.5 M10.5 2 V4.5" />
        </svg>
      </button>
      {scelta.value && (
        <MesiDellAnno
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

interface PropsMesi {
  posizione: { top: number; left: number };
  scelto: string | null;
  onScegli: (iso: string) => void;
}

/** The twelve months of a year, opening on the chosen month's year (this year without one). */
function MesiDellAnno({ posizione, scelto, onScegli }: PropsMesi) {
  const t = useLingua();
  const corrente = oggiLocale().slice(0, 7);
  const anno = useSignal((partiMese(scelto ?? '') ?? partiMese(corrente) ?? [2026, 1])[0]);
  const nomeMese = new Intl.DateTimeFormat(localeAttivo(), { month: 'short', timeZone: 'UTC' });
  return (
    <div class="data-calendario" role="dialog" style={{ top: `${posizione.top}px`, left: `${posizione.left}px` }}>
      <div class="data-cal-testa">
        <button type="button" class="btn btn-sm" aria-label={t('comp.mese.annoPrec')} onClick={() => anno.value--}>
          ‹
        </button>
        <span class="data-cal-titolo">{anno.value}</span>
        <button type="button" class="btn btn-sm" aria-label={t('comp.mese.annoSucc')} onClick={() => anno.value++}>
          ›
        </button>
      </div>
      <div class="mese-griglia">
        {Array.from({ length: 12 }, (_, i) => {
          const iso = isoMese(anno.value, i + 1);
          const d = new Date(0);
          d.setUTCFullYear(anno.value, i, 1);
          return (
            <button
              key={iso}
              type="button"
              class={`data-cal-giorno ${iso === scelto ? 'scelto' : ''} ${iso === corrente ? 'oggi' : ''}`}
              data-mese={iso}
              aria-label={scriviMese(iso)}
              onClick={() => onScegli(iso)}
            >
              {nomeMese.format(d)}
            </button>
          );
        })}
      </div>
    </div>
  );
}
