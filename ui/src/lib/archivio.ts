// Local storage of the web view, which may be disabled or full: reading gives null and writing
// is silently dropped then, so the caller's in-memory value always wins for this run.

/** The stored text of `chiave`, or null when it is missing or storage cannot be read. */
export function leggi(chiave: string): string | null {
  try {
    return localStorage.getItem(chiave);
  } catch {
    return null;
  }
}

/** Stores `valore` under `chiave`; a failed write is ignored. */
export function scrivi(chiave: string, valore: string): void {
  try {
    localStorage.setItem(chiave, valore);
  } catch {
    // Quota or privacy mode: the preference lasts until the page closes.
  }
}

/** The stored JSON value of `chiave`, or null when it is missing, unreadable or not JSON. */
export function leggiJson(chiave: string): unknown {
  const testo = leggi(chiave);
  if (testo === null) return null;
  try {
    return JSON.parse(testo) as unknown;
  } catch {
    return null;
  }
}
