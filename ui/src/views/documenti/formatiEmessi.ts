// Display forms of the register of issued documents.
import { UiFormat } from '../../lib/formati';

/** A file's size as the language writes it (`UiFormat.peso`). */
export function pesoFile(byte: number): string {
  return UiFormat.peso(byte);
}

/** The first 16 digits of a fingerprint, "…" and its last 8. */
export function improntaBreve(sha256: string): string {
  return `${sha256.slice(0, 16)}…${sha256.slice(-8)}`;
}

/** A stored time in the interface locale, short date and short time; "—" when unreadable. */
export function dataOra(testo: string): string {
  return UiFormat.dataOra(testo);
}
