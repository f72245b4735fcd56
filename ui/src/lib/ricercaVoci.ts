// How the item search shows its hits. Items that share an introduction read as one group: either
// the description starts with the item's own introduction, or it holds "‖" between a shared text
// and the item's variant. (1) The flat list has one entry per hit, in hit order; its description
// is what gets inserted. (2) Every hit is drawn exactly once, in the block of its first kind.
import type { VocePrezzo } from './tipi';

export const SEPARATORE_VARIANTE = '\u2016';
const SEPARATORE_CHIAVE = '\u00a4';

export interface VoceComposta {
  voce: VocePrezzo;
  descrizione: string;
}

export type Blocco =
  | { tipo: 'piatto'; k: number }
  | { tipo: 'intro'; k: number; intro: string; variante: string }
  | { tipo: 'gruppo'; articolo: string; intro: string; voci: { k: number; variante: string }[] };

/** The article a code belongs to: up to its last ".", else without its final letters after a digit. */
export function codiceArticolo(codice: string | null | undefined): string {
  const c = codice ?? '';
  const punto = c.lastIndexOf('.');
  if (punto >= 0) return c.slice(0, punto);
  const lettere = /^(.*\d)[A-Za-z]+$/.exec(c);
  return lettere ? lettere[1]! : c;
}

/** The flat list and the blocks drawn from the hits of one search. */
export function disponi(voci: readonly VocePrezzo[]): { piatte: VoceComposta[]; blocchi: Blocco[] } {
  const piatte: VoceComposta[] = [];
  const blocchi: Blocco[] = [];
  const gruppi = new Map<string, Extract<Blocco, { tipo: 'gruppo' }>>();
  voci.forEach((voce, k) => {
    const d = voce.descrizione ?? '';
    const i = (voce.introduzione ?? '').trim();
    if (i && d.startsWith(i)) {
      piatte.push({ voce, descrizione: d });
      blocchi.push({ tipo: 'intro', k, intro: i, variante: d.slice(i.length).trim() });
      return;
    }
    const sep = d.indexOf(SEPARATORE_VARIANTE);
    if (sep >= 0) {
      const prima = d.slice(0, sep).trim();
      const dopo = d.slice(sep + SEPARATORE_VARIANTE.length).trim();
      piatte.push({ voce, descrizione: prima ? `${prima} ${dopo}` : dopo });
      const articolo = codiceArticolo(voce.codice);
      const chiave = `${articolo}${SEPARATORE_CHIAVE}${prima}`;
      let gruppo = gruppi.get(chiave);
      if (!gruppo) {
        gruppo = { tipo: 'gruppo', articolo, intro: prima, voci: [] };
        gruppi.set(chiave, gruppo);
        blocchi.push(gruppo);
      }
      gruppo.voci.push({ k, variante: dopo });
      return;
    }
    piatte.push({ voce, descrizione: d });
    blocchi.push({ tipo: 'piatto', k });
  });
  return { piatte, blocchi };
}

/** The words to highlight: the text split at blanks. */
export function terminiEvidenza(testo: string): string[] {
  return testo.trim().split(/\s+/).filter((x) => x !== '');
}

/** `testo` cut into pieces, each marked when it matches one of `termini` (case ignored). */
export function pezziEvidenziati(testo: string, termini: readonly string[]): { testo: string; segnato: boolean }[] {
  if (termini.length === 0 || !testo) return [{ testo, segnato: false }];
  const schema = new RegExp(`(${termini.map((x) => x.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|')})`, 'gi');
  return testo
    .split(schema)
    .map((pezzo, i) => ({ testo: pezzo, segnato: i % 2 === 1 }))
    .filter((p) => p.testo !== '');
}
