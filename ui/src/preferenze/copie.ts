// The texts of the safety-copies card: sizes with a point whatever the language, dates in the
// active locale.
import { localeAttivo, t } from '../lib/testi';
import type { FileNonPreso } from '../lib/tipi';

// The reasons whose words the dictionaries hold; any other (a failure of the system) is shown in
// the program's own words.
const MOTIVI_TRADOTTI = new Set([
  'assente',
  'simbolico',
  'nonRegolare',
  'oltreLimite',
  'fisico',
  'contenutoDiverso',
]);

/** Why a restore did not take a file, in the active language. */
export function testoMotivo(file: FileNonPreso): string {
  return MOTIVI_TRADOTTI.has(file.motivo) ? t(`pref.ripr.motivo.${file.motivo}`) : file.testo;
}

/** A byte count as "N KB" (whole, at least 1) below one MiB, else "N.N MB". */
export function testoPeso(byte: number): string {
  if (byte < 1_048_576) return `${Math.max(1, Math.floor(byte / 1024 + 0.5))} KB`;
  return `${(byte / 1_048_576).toFixed(1)} MB`;
}

/** A copy's creation time in the active locale (medium date, short time), "—" when unreadable. */
export function testoQuando(creatoIl: string): string {
  const quando = new Date(creatoIl);
  if (creatoIl === '' || Number.isNaN(quando.getTime())) return '—';
  return new Intl.DateTimeFormat(localeAttivo(), { dateStyle: 'medium', timeStyle: 'short' }).format(quando);
}
