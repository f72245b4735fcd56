// The program labels the schedule's periods with fixed Italian month abbreviations ("gen" … "dic")
// and quarters ("T1" … "T4"), the same in every language, as its printed schedule keeps them. On
// screen the month and the quarter are named from the dictionaries; a week keeps its number.
import { t } from '../../lib/testi';
import type { PeriodoCrono } from '../../lib/tipi';

const MESI_PROGRAMMA = ['gen', 'feb', 'mar', 'apr', 'mag', 'giu', 'lug', 'ago', 'set', 'ott', 'nov', 'dic'];

/** The label of period `p` in the interface's language. */
export function etichettaPeriodo(p: PeriodoCrono): string {
  const mese = MESI_PROGRAMMA.indexOf(p.etichetta) + 1;
  if (mese > 0) return t(`crono.mese.${mese}`);
  const trimestre = /^T([1-4])$/.exec(p.etichetta);
  if (trimestre) return t('crono.trimestre', trimestre[1]);
  return p.etichetta;
}
