// Display formats of amounts, numbers and dates, always in the current interface locale.
import { formattatore, round2 } from './numeri';
import { localeAttivo } from './testi';

// Grouping is asked for outright: a locale's default (Italian, Slovenian) leaves four-digit
// numbers ungrouped, so "4097,92 €" would stand beside "18.626,93 €" while paper groups both.
function eur(n: number): string {
  return formattatore('eur', {
    style: 'currency',
    currency: 'EUR',
    minimumFractionDigits: 2,
    useGrouping: true,
  }).format(n);
}

/** `n` with at least `decimali` decimals and at most `massimo` (as many by default). */
function num(n: number, decimali = 2, massimo = decimali): string {
  return formattatore(`num${decimali}-${massimo}`, {
    minimumFractionDigits: decimali,
    maximumFractionDigits: Math.max(decimali, massimo),
    useGrouping: true,
  }).format(n);
}

/**
 * A date or timestamp as "05 giu 2024" (two-digit day, short month, full year) in the current
 * locale. A plain calendar day "YYYY-MM-DD" is read and written in UTC, so its day never shifts
 * with the time zone; a timestamp shows its local day. Unreadable texts come back unchanged.
 */
function date(testo: string | null | undefined): string {
  if (!testo) return '—';
  const d = new Date(testo);
  if (Number.isNaN(d.getTime())) return testo;
  const giorno = /^\d{4}-\d{2}-\d{2}$/.test(testo);
  return d.toLocaleDateString(localeAttivo(), {
    day: '2-digit',
    month: 'short',
    year: 'numeric',
    ...(giorno ? { timeZone: 'UTC' } : {}),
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

/** A stored time in the interface locale, the date in `stileData` and a short time; "—" when unreadable. */
function dataOra(testo: string, stileData: 'short' | 'medium' = 'short'): string {
  const d = new Date(testo);
  if (!testo || Number.isNaN(d.getTime())) return '—';
  return d.toLocaleString(localeAttivo(), { dateStyle: stileData, timeStyle: 'short' });
}

export const UiFormat = { eur, num, date, dataLunga, dataOra, round2 } as const;
