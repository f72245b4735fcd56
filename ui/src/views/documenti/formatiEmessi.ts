// Display forms of the register of issued documents.
import { UiFormat } from '../../lib/formati';

/** Below 1,048,576 bytes the kibibytes rounded ("1024 KB"); from there the mebibytes with one decimal ("1.0 MB"). */
export function pesoFile(byte: number): string {
  if (byte < 1_048_576) return `${Math.round(byte / 1024)} KB`;
  return `${(byte / 1_048_576).toFixed(1)} MB`;
}

/** The first 16 digits of a fingerprint, "…" and its last 8. */
export function improntaBreve(sha256: string): string {
  return `${sha256.slice(0, 16)}…${sha256.slice(-8)}`;
}

/** A stored time in the interface locale, short date and short time; "—" when unreadable. */
export function dataOra(testo: string): string {
  return UiFormat.dataOra(testo);
}
