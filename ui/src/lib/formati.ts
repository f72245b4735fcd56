// Display formats of amounts, numbers and dates, always in the current interface locale.
import { formattatore, round2 } from './numeri';
import { localeAttivo } from './testi';

function eur(n: number): string {
  return formattatore('eur', { style: 'currency', currency: 'EUR', minimumFractionDigits: 2 }).format(n);
}

function num(n: number, decimali = 2): string {
  return formattatore(`num${decimali}`, {
    minimumFractionDigits: decimali,
    maximumFractionDigits: decimali,
  }).format(n);
}

/**
 * A date or a timestamp as "30 nov 2026". A date alone ("2026-11-30") names a calendar day, not an
 * instant: it is shown in UTC, as `dataLunga` does, so the day never shifts west of Greenwich; a
 * timestamp keeps the local time.
 */
function date(testo: string | null | undefined): string {
  if (!testo) return '—';
  const d = new Date(testo);
  if (Number.isNaN(d.getTime())) return testo;
  const soloData = /^\d{4}-\d{2}-\d{2}$/.test(testo);
  return d.toLocaleDateString(localeAttivo(), {
    day: '2-digit',
    month: 'short',
    year: 'numeric',
    ...(soloData ? { timeZone: 'UTC' } : {}),
  });
}

/**
 * "2026-08-02" as "2 agosto 2026" in the current locale. Computed in UTC so the day never
 * shifts with the time zone; a text whose three parts are not all numbers comes back unchanged.
 */
function dataLunga(testo: string): string {
  const parti = testo.split('-');
  if (parti.length !== 3 || !parti.every((p) => /^\d+$/.test(p))) return testo;
  const [anno, mese, giorno] = parti.map(Number) as [number, number, number];
  const d = new Date(Date.UTC(anno, mese - 1, giorno));
  if (Number.isNaN(d.getTime())) return testo;
  return d.toLocaleDateString(localeAttivo(), {
    day: 'numeric',
    month: 'long',
    year: 'numeric',
    timeZone: 'UTC',
  });
}

export const UiFormat = { eur, num, date, dataLunga, round2 } as const;
