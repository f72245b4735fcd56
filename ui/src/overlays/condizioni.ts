// Acceptance of the terms of use. (1) Only a record whose version is the current one counts,
// so new terms are shown again to everyone. (2) A record that is not JSON, or whose two fields
// are not both text, counts as no acceptance.
import { leggiJson, scrivi } from '../lib/archivio';

export const VERSIONE_CONDIZIONI = '2026-08-02';
export const CHIAVE_CONDIZIONI = 'tarvomelin.condizioni';

export interface Accettazione {
  versione: string;
  quando: string;
}

export function leggiAccettazione(): Accettazione | null {
  const valore = leggiJson(CHIAVE_CONDIZIONI);
  if (typeof valore !== 'object' || valore === null) return null;
  const { versione, quando } = valore as Record<string, unknown>;
  return typeof versione === 'string' && typeof quando === 'string' ? { versione, quando } : null;
}

export function condizioniAccettate(): boolean {
  return leggiAccettazione()?.versione === VERSIONE_CONDIZIONI;
}

/** Records the acceptance of the current terms with today's date in UTC. */
export function accettaCondizioni(): void {
  const quando = new Date().toISOString().slice(0, 10);
  scrivi(CHIAVE_CONDIZIONI, JSON.stringify({ versione: VERSIONE_CONDIZIONI, quando }));
}
