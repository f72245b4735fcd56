// The section switches that decide which project tabs exist, plus the analyses view and the
// start-up hint. (1) `tarvomelin.sezioni` is always written whole; a missing id reads as on.
// (2) Every change is announced with "tarvomelin:sezioni".
import { signal } from '@preact/signals';
import { leggi, leggiJson, scrivi } from '../lib/archivio';
import { annuncia } from '../lib/eventi';

export const SEZIONI = [
  'relazioni',
  'qe',
  'allegati',
  'preventivo',
  'contabilita',
  'dl',
  'rup',
  'crono',
  'manutenzione',
  'raffronti',
  'economia',
  'ferri',
  'subappalti',
  'riparto',
  'detrazione',
] as const;

export type IdSezione = (typeof SEZIONI)[number];
export type Sezioni = Partial<Record<string, boolean>>;

export const CHIAVE_SEZIONI = 'tarvomelin.sezioni';
export const CHIAVE_ANALISI = 'tarvomelin.mostraAnalisi';
export const CHIAVE_HINT = 'tarvomelin.startupHint';

function sezioniSalvate(): Sezioni {
  const valore = leggiJson(CHIAVE_SEZIONI);
  if (typeof valore !== 'object' || valore === null || Array.isArray(valore)) return {};
  const out: Sezioni = {};
  for (const [id, acceso] of Object.entries(valore)) {
    if (typeof acceso === 'boolean') out[id] = acceso;
  }
  return out;
}

export const sezioni = signal<Sezioni>(sezioniSalvate());
export const mostraAnalisi = signal(leggi(CHIAVE_ANALISI) !== 'off');
export const startupHint = signal(leggi(CHIAVE_HINT) !== 'off');

/** The stored switch of `id`; on when the object does not mention it. */
export function sezioneVisibile(oggetto: Sezioni, id: string): boolean {
  return oggetto[id] ?? true;
}

/** Writes the whole switch object and announces it. */
export function setSezioni(oggetto: Sezioni): void {
  sezioni.value = { ...oggetto };
  scrivi(CHIAVE_SEZIONI, JSON.stringify(sezioni.value));
  annuncia('sezioni');
}

/** Turns one section on or off, keeping the others as they are; all 15 are written. */
export function setSezione(id: IdSezione, acceso: boolean): void {
  const attuali = sezioni.peek();
  const oggetto: Sezioni = {};
  for (const s of SEZIONI) oggetto[s] = s === id ? acceso : sezioneVisibile(attuali, s);
  setSezioni(oggetto);
}

export function setMostraAnalisi(acceso: boolean): void {
  mostraAnalisi.value = acceso;
  scrivi(CHIAVE_ANALISI, acceso ? 'on' : 'off');
  annuncia('sezioni');
}

export function setStartupHint(acceso: boolean): void {
  startupHint.value = acceso;
  scrivi(CHIAVE_HINT, acceso ? 'on' : 'off');
  annuncia('sezioni');
}
