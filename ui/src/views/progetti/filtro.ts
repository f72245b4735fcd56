// Which loaded projects the list shows, and the counts of its status bar. Pure functions, so
// that the rows and the counts never disagree with each other.
import type { Project } from '../../lib/tipi';

export type FiltroProgetti = 'attivi' | 'archiviati' | 'tutti';

export const FILTRI: readonly FiltroProgetti[] = ['attivi', 'archiviati', 'tutti'];

function passaFiltro(p: Project, filtro: FiltroProgetti): boolean {
  if (filtro === 'attivi') return !p.archived;
  if (filtro === 'archiviati') return p.archived;
  return true;
}

/**
 * The projects that pass the filter and contain the search text (trimmed, any case) in their
 * name, client or location, in the order given. Blanks only search for nothing.
 */
export function progettiVisibili(progetti: readonly Project[], filtro: FiltroProgetti, cerca: string): Project[] {
  const ago = cerca.trim().toLowerCase();
  return progetti.filter(
    (p) =>
      passaFiltro(p, filtro) &&
      (ago === '' || [p.name, p.client, p.location].some((c) => (c ?? '').toLowerCase().includes(ago))),
  );
}

export interface Riepilogo {
  totale: number;
  inCorso: number;
  inBozza: number;
}

/** Every loaded project counts in the total; only active ones in the two states. */
export function riepilogo(progetti: readonly Project[]): Riepilogo {
  const attivi = progetti.filter((p) => !p.archived);
  return {
    totale: progetti.length,
    inCorso: attivi.filter((p) => p.status === 'in_corso').length,
    inBozza: attivi.filter((p) => p.status === 'bozza').length,
  };
}
