// The texts of the safety-copies card: sizes and dates as the active language writes them.
import { testoRifiuto } from '../lib/errori';
import { UiFormat } from '../lib/formati';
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

/** Why the automatic copy failed, as the card and the start's toast say it after their own words. */
export function testoCopiaFallita(errore: unknown): string {
  return t('pref.copie.automaticaFallita', testoRifiuto(errore).replace(/^errore: /, ''));
}
