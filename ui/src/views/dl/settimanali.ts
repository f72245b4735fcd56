// The rules of a weekly list shown on screen: the three kinds of line, the Monday of the current
// week, the day under each column and the hours of a week, computed as the printed list does.
import type { RigaSettimanale } from '../../lib/tipi';

export const TIPI_SETTIMANALI = [
  { tipo: 'operaio', etichetta: 'sett.tipo.operaio', segnaposto: 'sett.qualifica.ph.operaio' },
  { tipo: 'nolo', etichetta: 'sett.tipo.nolo', segnaposto: null },
  { tipo: 'provvista', etichetta: 'sett.tipo.provvista', segnaposto: 'sett.qualifica.ph.provvista' },
] as const;

export const GIORNI = ['g1', 'g2', 'g3', 'g4', 'g5', 'g6', 'g7'] as const;
export type Giorno = (typeof GIORNI)[number];

export const NOMI_GIORNI = [
  'sett.giorno.lun',
  'sett.giorno.mar',
  'sett.giorno.mer',
  'sett.giorno.gio',
  'sett.giorno.ven',
  'sett.giorno.sab',
  'sett.giorno.dom',
] as const;

/** The local calendar day of an ISO date text, or null for any other text. */
function giornoLocale(iso: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Number.isNaN(d.getTime()) ? null : d;
}

function isoDi(d: Date): string {
  const due = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${due(d.getMonth() + 1)}-${due(d.getDate())}`;
}

/** The Monday of the week of `oggi` (an ISO day): the day itself on a Monday, six days back on a Sunday. */
export function lunediDi(oggi: string): string {
  const d = giornoLocale(oggi);
  if (!d) return oggi;
  d.setDate(d.getDate() - ((d.getDay() + 6) % 7));
  return isoDi(d);
}

/** Day `i` (0 Monday … 6 Sunday) of the week beginning `dataInizio` as "2/12"; "" for a text that is no date. */
export function giornoDellaSettimana(dataInizio: string, i: number): string {
  const d = giornoLocale(dataInizio);
  if (!d) return '';
  d.setDate(d.getDate() + i);
  return `${d.getDate()}/${d.getMonth() + 1}`;
}

/** The seven values of a line summed Monday to Sunday, as the printed total adds them. */
export function totaleRiga(r: RigaSettimanale): number {
  return GIORNI.reduce((s, g) => s + r[g], 0);
}

/** The week's hours: every line but the supplies, whose values are quantities. */
export function oreSettimana(righe: readonly RigaSettimanale[]): number {
  return righe.filter((r) => r.tipo !== 'provvista').reduce((s, r) => s + totaleRiga(r), 0);
}
