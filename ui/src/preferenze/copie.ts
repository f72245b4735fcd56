// The texts of the safety-copies card: sizes and dates as the active language writes them.
import { UiFormat } from '../lib/formati';
import { localeAttivo } from '../lib/testi';

/** A copy's size as the language writes it (`UiFormat.peso`). */
export function testoPeso(byte: number): string {
  return UiFormat.peso(byte);
}

/** A copy's creation time in the active locale (medium date, short time), "—" when unreadable. */
export function testoQuando(creatoIl: string): string {
  const quando = new Date(creatoIl);
  if (creatoIl === '' || Number.isNaN(quando.getTime())) return '—';
  return new Intl.DateTimeFormat(localeAttivo(), { dateStyle: 'medium', timeStyle: 'short' }).format(quando);
}
