// A date field: shows the stored day as the interface language writes it, reads a day typed in
// that order with any separator, and hands over the stored form. A text that names no existing
// day is never taken: the field goes back to what it held and a toast says why, as a number
// field does. Beside it a calendar to pick the day from.
import { useSignal } from '@preact/signals';
import type { JSX } from 'preact';
import { useLingua } from '../hooks/useLingua';
import { giorniDelMese, isoDi, leggiData, partiIso, scriviData } from '../lib/giorni';
import { localeAttivo } from '../lib/testi';
import { oggiLocale } from '../lib/oggi';
import { CampoCalendario, type PropsScelta } from './CampoCalendario';

type Attributi = Omit<
  JSX.InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange' | 'onInput' | 'onFocus' | 'onBlur' | 'type'
>;

interface Props extends Attributi {
  value: string | null;
  /** The day chosen, in its stored form; null when the field is emptied. Called only on a change. */
  onChange: (valore: string | null) => void;
}

export function DataInput({ class: classe, ...altri }: Props) {
  const t = useLingua();
  return (
    <CampoCalendario
      {...altri}
      classeCampo={typeof classe === 'string' ? classe : undefined}
      scrivi={(iso) => scriviData(iso)}
      leggi={leggiData}
      rifiuto={(scritto) => t('comp.data.nonValida', scritto)}
      etichettaScelta={t('comp.data.calendario')}
      altezzaScelta={280}
      Scelta={Calendario}
    />
  );
}

/** A month of days, Monday first, opening on the chosen day's month (today's without one). */
function Calendario({ posizione, scelto, onScegli }: PropsScelta) {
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
