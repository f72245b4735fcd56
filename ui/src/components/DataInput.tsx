// A date field: shows the stored day as the interface language writes it, reads a day typed in
// that order with any separator, and hands over the stored form. A text that names no existing
// day is never taken: the field goes back to what it held and a toast says why, as a number
// field does. Beside it a calendar to pick the day from.
import type { JSX } from 'preact';
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { useLingua } from '../hooks/useLingua';
import { usePannelloFluttuante } from '../hooks/usePannelloFluttuante';
import { useToast } from '../hooks/useToast';
import { posizionePannello } from '../lib/posizionePannello';
import { giorniDelMese, isoDi, leggiData, partiIso, scriviData } from '../lib/giorni';
import { localeAttivo } from '../lib/testi';
import { oggiLocale } from '../lib/oggi';

type Attributi = Omit<
  JSX.InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange' | 'onInput' | 'onFocus' | 'onBlur' | 'type'
>;

interface Props extends Attributi {
  value: string | null;
  /** The day chosen, in its stored form; null when the field is emptied. Called only on a change. */
  onChange: (valore: string | null) => void;
}

export function DataInput({ value, onChange, class: classe, disabled, ...altri }: Props) {
  const t = useLingua();
  const toast = useToast();
  const testo = useSignal<string | null>(null); // null while the field is not being edited
  const calendario = useSignal<{ top: number; left: number } | null>(null);
  const radice = useRef<HTMLSpanElement>(null);
  const mostrato = testo.value ?? (value ? scriviData(value) : '');

  function conferma(s: string) {
    testo.value = null;
    const scritto = s.trim();
    if (scritto === '') {
      if (value) onChange(null);
      return;
    }
    if (value && scritto === scriviData(value)) return;
    const iso = leggiData(scritto);
    if (iso === null) {
      toast(t('comp.data.nonValida', scritto), 'error');
      return;
    }
    if (iso !== value) onChange(iso);
  }

  function apriChiudi(bottone: HTMLButtonElement) {
    if (calendario.value) {
      calendario.value = null;
      return;
    }
    calendario.value = posizionePannello(bottone.getBoundingClientRect(), 232, 280);
  }

  const aperto = calendario.value !== null;
  usePannelloFluttuante(aperto, radice, () => (calendario.value = null));

  return (
    <span class={`data-campo ${classe ?? ''}`} ref={radice}>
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
        title={t('comp.data.calendario')}
        aria-label={t('comp.data.calendario')}
        aria-expanded={aperto}
        disabled={disabled}
        onClick={(e) => apriChiudi(e.currentTarget)}
      >
        <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.4">
          <path d="M2.5 3.5 H13.5 V13.5 H2.5 Z M2.5 6.5 H13.5 M5.5 2 V4.5 M10.5 2 V4.5" />
        </svg>
      </button>
      {calendario.value && (
        <Calendario
          posizione={calendario.value}
          scelto={value}
          onScegli={(iso) => {
            calendario.value = null;
            if (iso !== value) onChange(iso);
          }}
        />
      )}
    </span>
  );
}

interface PropsCalendario {
  posizione: { top: number; left: number };
  scelto: string | null;
  onScegli: (iso: string) => void;
}

/** A month of days, Monday first, opening on the chosen day's month (today's without one). */
function Calendario({ posizione, scelto, onScegli }: PropsCalendario) {
  const t = useLingua();
  const oggi = oggiLocale();
  const [annoIniziale, meseIniziale] = partiIso(scelto ?? '') ?? partiIso(oggi) ?? [2026, 1, 1];
  const mese = useSignal({ anno: annoIniziale, mese: meseIniziale });
  const { anno, mese: m } = mese.value;
  const locale = localeAttivo();
  const inizio = new Date(Date.UTC(2000, 0, 1));
  inizio.setUTCFullYear(anno, m - 1, 1);
  const titolo = new Intl.DateTimeFormat(locale, { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(inizio);
  const nomeGiorno = new Intl.DateTimeFormat(locale, { weekday: 'narrow', timeZone: 'UTC' });
  // 5 January 1970 was a Monday.
  const settimana = Array.from({ length: 7 }, (_, i) => nomeGiorno.format(new Date(Date.UTC(1970, 0, 5 + i))));
  const vuoti = (inizio.getUTCDay() + 6) % 7;
  const giorni = giorniDelMese(anno, m);
  const sposta = (passo: number) => {
    const indice = anno * 12 + (m - 1) + passo;
    mese.value = { anno: Math.floor(indice / 12), mese: (indice % 12) + 1 };
  };

  return (
    <div class="data-calendario" role="dialog" style={{ top: `${posizione.top}px`, left: `${posizione.left}px` }}>
      <div class="data-cal-testa">
        <button type="button" class="btn btn-sm" aria-label={t('comp.data.mesePrec')} onClick={() => sposta(-1)}>
          ‹
        </button>
        <span class="data-cal-titolo">{titolo}</span>
        <button type="button" class="btn btn-sm" aria-label={t('comp.data.meseSucc')} onClick={() => sposta(1)}>
          ›
        </button>
      </div>
      <div class="data-cal-griglia">
        {settimana.map((n, i) => (
          <span key={`s${i}`} class="data-cal-settimana">
            {n}
          </span>
        ))}
        {Array.from({ length: vuoti }, (_, i) => (
          <span key={`v${i}`} />
        ))}
        {Array.from({ length: giorni }, (_, i) => {
          const iso = isoDi(anno, m, i + 1);
          return (
            <button
              key={iso}
              type="button"
              class={`data-cal-giorno ${iso === scelto ? 'scelto' : ''} ${iso === oggi ? 'oggi' : ''}`}
              data-giorno={iso}
              aria-label={scriviData(iso, locale)}
              onClick={() => onScegli(iso)}
            >
              {i + 1}
            </button>
          );
        })}
      </div>
    </div>
  );
}
