// A month field: shows the stored month as the interface language writes it ("06/2024"), reads a
// month typed that way or in the stored form, and hands over the stored form ("2024-06"). A text
// that names no month is never taken: the field goes back to what it held and a toast says why.
// A month kept in some other form shows as kept, marked, until it is typed again. Beside it a
// pick from a year's months.
import { useSignal } from '@preact/signals';
import type { JSX } from 'preact';
import { useLingua } from '../hooks/useLingua';
import { isoMese, leggiMese, partiMese, scriviMese } from '../lib/mesi';
import { oggiLocale } from '../lib/oggi';
import { localeAttivo } from '../lib/testi';
import { CampoCalendario, type PropsScelta } from './CampoCalendario';

type Attributi = Omit<
  JSX.InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange' | 'onInput' | 'onFocus' | 'onBlur' | 'type' | 'placeholder'
>;

interface Props extends Attributi {
  value: string | null;
  /** The month chosen, in its stored form; null when the field is emptied. Called only on a change. */
  onChange: (valore: string | null) => void;
}

export function MeseInput({ value, class: classe, ...altri }: Props) {
  const t = useLingua();
  const daRiscrivere = !!value && partiMese(value) === null;
  return (
    <CampoCalendario
      {...altri}
      value={value}
      classeCampo={`mese-campo ${typeof classe === 'string' ? classe : ''}`}
      placeholder={scriviMese(oggiLocale().slice(0, 7))}
      aria-invalid={daRiscrivere || undefined}
      title={daRiscrivere ? t('comp.mese.daRiscrivere', value) : undefined}
      class={daRiscrivere ? 'da-riscrivere' : undefined}
      scrivi={(iso) => scriviMese(iso)}
      leggi={leggiMese}
      rifiuto={(scritto) => t('comp.mese.nonValido', scritto)}
      etichettaScelta={t('comp.mese.scegli')}
      altezzaScelta={170}
      Scelta={MesiDellAnno}
    />
  );
}

/** The twelve months of a year, opening on the chosen month's year (this year without one). */
function MesiDellAnno({ posizione, scelto, onScegli }: PropsScelta) {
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
