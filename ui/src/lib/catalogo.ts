// The catalogue of price lists as the interface reads it: one line per price list with its newest
// edition not installed, and how many such lists there are. The panel and the frame's count share
// this rule, so the number on the button is the number of lines the panel shows.
import type { CatEdizioneVista } from './tipi';

// Editions compare as people read them: digit runs as numbers ("10" after "9"), and neither case
// nor accents make a difference.
const collazione = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/** <0, 0 or >0 as edition `a` is older, the same as or newer than `b`. */
export function confrontaEdizioni(a: string, b: string): number {
  return collazione.compare(String(a ?? ''), String(b ?? ''));
}

/** True when `voce` is an edition older than the one installed of its price list. */
export function piuVecchiaDellInstallata(voce: CatEdizioneVista): boolean {
  const installata = voce.edizioneInstallata;
  return typeof installata === 'string' && installata !== '' && confrontaEdizioni(voce.edizione, installata) < 0;
}

/**
 * One entry per price list, in the order each list first appears: its highest edition (the first
 * of equal ones), or nothing when that edition is installed.
 */
export function catalogoRaggruppato(aggiornamenti: readonly CatEdizioneVista[] | null | undefined): CatEdizioneVista[] {
  if (!Array.isArray(aggiornamenti)) return [];
  const gruppi = new Map<string, CatEdizioneVista[]>();
  for (const voce of aggiornamenti) {
    const gruppo = gruppi.get(voce.listinoId);
    if (gruppo) gruppo.push(voce);
    else gruppi.set(voce.listinoId, [voce]);
  }
  const righe: CatEdizioneVista[] = [];
  for (const gruppo of gruppi.values()) {
    // A stable sort keeps equal editions in the catalogue's order, highest revision first.
    const prima = [...gruppo].sort((a, b) => confrontaEdizioni(b.edizione, a.edizione))[0]!;
    if (prima.stato !== 'installato') righe.push(prima);
  }
  return righe;
}

/** How many price lists have something to download: new lists and newer editions alike. */
export function contaAggiornamenti(aggiornamenti: readonly CatEdizioneVista[] | null | undefined): number {
  return new Set(catalogoRaggruppato(aggiornamenti).map((v) => v.listinoId)).size;
}
