// Where a date falls on the schedule's scale, as a percentage of the scale's width. The periods
// come from the program; the page only places dates on them and computes no schedule.
import type { PeriodoCrono } from '../../lib/tipi';

const GIORNO_MS = 86_400_000;

/** Whole days from the calendar day `da` to `a` ("YYYY-MM-DD" texts). */
export function giorniTra(da: string, a: string): number {
  return Math.round((Date.parse(`${a}T00:00:00Z`) - Date.parse(`${da}T00:00:00Z`)) / GIORNO_MS);
}

/**
 * The position of `data` in percent: inside period i, (i + days from its start / its length in
 * days, at least 1) over the number of periods; before the first period 0, after the last 100;
 * none without a date or without periods.
 */
export function posizioneData(data: string | null | undefined, periodi: PeriodoCrono[]): number | null {
  if (!data || periodi.length === 0) return null;
  const i = periodi.findIndex((p) => p.dal <= data && data <= p.al);
  if (i < 0) return data < periodi[0]!.dal ? 0 : 100;
  const p = periodi[i]!;
  return ((i + giorniTra(p.dal, data) / Math.max(giorniTra(p.dal, p.al), 1)) / periodi.length) * 100;
}
