// The price-list import: what its commands answer, the column mapping the page edits, and the
// small pure steps of the wizard (the name from the file, the labels of the column choices, the
// data of the new list). The program proposes the mapping itself (`import_guess_mapping`).
import type { PrezzarioMeta } from './tipi';
import { nomeFile } from './nomiFile';

/** The columns of a sheet or CSV price list, as `import_analyze` and `import_commit` read them. */
export interface ColumnMapping {
  sheet: string | null;
  headerRows: number;
  colCodice: number | null;
  colDescrizione: number;
  colUm: number | null;
  colPrezzo: number;
  colCapitolo: number | null;
  colMdo: number | null;
  colIntroduzione: number | null;
  decimal: string;
  /** How an item spreads over rows; absent (profiles saved before it existed) reads as "righe". */
  struttura?: StrutturaRighe;
  /** In a hierarchical list, the outer levels of headings that name chapters (absent: 1). */
  livelliCapitolo?: number;
  /**
   * A field over several columns, in order: read only when the first is the field's own column
   * (`colCodice`, `colDescrizione`, `colCapitolo`), so changing that column alone reads it alone.
   */
  colonneCodice?: number[];
  /** Between the joined parts of a code and before a bare variant code (absent: "."). */
  separatoreCodice?: string;
  colonneDescrizione?: number[];
  /** One or two chapter levels, outermost first; the deepest written names the chapter. */
  colonneCapitolo?: number[];
  /** A row of one text alone without a price names the chapter of the items below it. */
  capitoloDaTitoli?: boolean;
  /** The sheet's name is the chapter of items that get none otherwise. */
  capitoloDaFoglio?: boolean;
  /** Articles on rows of their own: a text alone heads the coded items below it. */
  articoliPerRighe?: boolean;
  /** Judged over the whole list: rows without a code under an item are pieces of its text. */
  testiAPezzi?: boolean;
  /** The sheets read in order as one list (its first is `sheet`); null: `sheet` alone. */
  fogli?: string[] | null;
  /** `colMdo` holds the labour as an amount in euro, turned into the share of the price. */
  mdoImporto?: boolean;
  /** `colMdo` holds the share as a fraction of one (0,25 for 25 %): stored a hundred times it. */
  mdoFrazione?: boolean;
  /** Only told: another column that could be the price (never read). */
  altraColonnaPrezzo?: { colonna: number; intestazione: string } | null;
}

/** The fields whose value may come from several columns, with the column and the list of each. */
export const CAMPI_MULTIPLI = {
  colCodice: 'colonneCodice',
  colDescrizione: 'colonneDescrizione',
  colCapitolo: 'colonneCapitolo',
} as const;
export type CampoMultiplo = keyof typeof CAMPI_MULTIPLI;

/** The columns a field reads: its list when the list starts with its column, else its column alone. */
export function colonneDelCampo(m: ColumnMapping, campo: CampoMultiplo): number[] {
  const prima = m[campo];
  if (prima === null) return [];
  const elenco = m[CAMPI_MULTIPLI[campo]];
  return elenco && elenco.length > 0 && elenco[0] === prima ? elenco : [prima];
}

/** The mapping with the field reading `colonne` (the first one its column; none: no column). */
export function conColonne(m: ColumnMapping, campo: CampoMultiplo, colonne: number[]): ColumnMapping {
  const uniche = colonne.filter((c, i) => colonne.indexOf(c) === i);
  if (campo === 'colDescrizione' && uniche.length === 0) return m;
  return { ...m, [campo]: uniche[0] ?? null, [CAMPI_MULTIPLI[campo]]: uniche };
}

export type StrutturaRighe = 'righe' | 'continua' | 'gerarchica';
export const STRUTTURE: readonly StrutturaRighe[] = ['righe', 'continua', 'gerarchica'];

/** The first rows of a sheet (`import_preview`), every row `nCols` texts long. */
export interface AnteprimaFoglio {
  format: string;
  sheets: string[];
  sheet: string;
  rows: string[][];
  nCols: number;
  totalRows: number;
  /** The rows and columns the sheet hides that held a value: left out of `rows`. */
  righeNascoste?: number;
  colonneNascoste?: number;
  /** The workbook's hidden sheets; `sheets` lists them only when asked for. */
  fogliNascosti?: string[];
}

/** One parsed item of the file. */
export interface VoceImportata {
  codice: string | null;
  descrizione: string;
  um: string | null;
  prezzo: number | null;
  capitolo: string | null;
  incidenzaMdo: number | null;
  introduzione: string | null;
  tol: number | null;
  valid: boolean;
  error: string | null;
  /** Read from a printed list: its page, from 1, and the line of the list's text it opens. */
  pagina?: number;
  rigaStampata?: number;
}

/** A field read from a printed page, or a line not read, and its box in shares of the page. */
export type CampoStampato = 'codice' | 'testo' | 'um' | 'prezzo' | 'mdo' | 'sicurezza' | 'capitolo' | 'nonLetta';

export interface CasellaStampata {
  campo: CampoStampato;
  /** The item's `rigaStampata`; absent for a line not read. */
  riga?: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A page of a printed list drawn, with the boxes of what was read on it. */
export interface PaginaStampata {
  pagina: number;
  pagine: number;
  larghezza: number;
  altezza: number;
  immagine: string;
  caselle: CasellaStampata[];
}

/** The analysis of a file: counts over all of it and up to 40 items, the first of each chapter. */
export interface ImportPreview {
  total: number;
  valid: number;
  invalid: number;
  /** Items whose price text ends in the other decimal mark (sheet analysis only). */
  prezziDubbi?: number;
  /** Items whose price in words differs from their price (sheet analysis only). */
  prezziInLettereDiversi?: number;
  /** Items that took text from their headings, and from rows continuing them (sheet analysis). */
  daIntestazioni?: number;
  daContinuazione?: number;
  /** What the sheet hid and the reading left out (sheet analysis). */
  righeNascoste?: number;
  colonneNascoste?: number;
  fogliNascosti?: string[];
  /** The first 200 invalid rows: the row's number, its code, why (sheet analysis). */
  nonValide?: RigaNonValida[];
  sample: VoceImportata[];
  /** At least one item has a chapter: the sample then holds the first items of each. */
  capitoliLetti?: boolean;
  /** What was read over the whole file, field by field. */
  riepilogo?: RiepilogoLettura;
  /** What may have been read wrong, to show before anything is stored. */
  segnali?: Segnale[];
}

/** The whole file's reading, field by field (sheet analysis). */
export interface RiepilogoLettura {
  codici: number;
  codiciDistinti: number;
  conManodopera: number;
  capitoli: number;
  fogli: number;
  righeNascoste: number;
  colonneNascoste: number;
}

/** A warning of the analysis: its key, how many items or rows, up to five examples. */
export interface Segnale {
  chiave: string;
  conteggio: number;
  esempi: string[];
}

/** The warnings the wizard knows, in the order it shows them. */
export const CHIAVI_SEGNALI = [
  'codiciRipetuti',
  'descrizioniUguali',
  'manodoperaAssente',
  'capitoliAssenti',
  'righeTotale',
  'notePiede',
  'prezzoTesto',
  // The checks after reading: texts that lost their article's start, titles glued to an item.
  'articoloSenzaTesto',
  'titoloInCoda',
  // Every composed text held against the codes: a text from another group, a heading glued at an
  // item's end and the items below it left on the chapter above it, an article's text as a
  // chapter, a continuation read as a heading, a title glued before items with texts of their
  // own, a row no item took under an item that lacks its end, a line of the table's header kept
  // in a text.
  'testoAltroGruppo',
  'intestazioneInCoda',
  'capitoloSopraTitolo',
  'capitoloArticolo',
  'continuazioneTitolo',
  'titoloInTesta',
  'rigaScartata',
  'intestazioneNelTesto',
  // Apart from them: the items whose text took a row that the other reading gives the item above,
  // when the warnings above name fewer items.
  'composizioneDubbia',
  'manodoperaSenzaNome',
  'prezzoCosto',
  'altraColonnaPrezzo',
  'righeNascoste',
  'colonneNascoste',
  'fogliNonLetti',
  'formuleSenzaValore',
  'codiciNonLetti',
  // What the reading of a printed PDF list cannot vouch for.
  'pdfColonne',
  'pdfNumeriInTesta',
  'pdfNumeriNelTesto',
  'pdfUnitaDalTesto',
  'pdfVarianti',
  'pdfAnnuncioInCoda',
  'pdfUnitaAssente',
  'pdfCodiciIncollati',
  'pdfRipetutaNelleVoci',
] as const;

/** An invalid row of the analysis. */
export interface RigaNonValida {
  riga: number;
  codice: string | null;
  errore: string;
}

/** A saved column mapping; `mapping` is the JSON text the page wrote. */
export interface ImportProfile {
  id: string;
  nome: string;
  mapping: string;
  createdAt: string;
}

export type PdfTemplate = 'tabellare' | 'descrittivo' | 'cratere';
export const PDF_TEMPLATES: readonly PdfTemplate[] = ['tabellare', 'descrittivo', 'cratere'];

/** The extensions the file chooser offers. */
export const ESTENSIONI_IMPORT = ['xlsx', 'xls', 'xlsm', 'ods', 'csv', 'txt', 'tsv', 'pdf'];

export const MAPPA_INIZIALE: ColumnMapping = {
  sheet: null,
  headerRows: 1,
  colCodice: null,
  colDescrizione: 0,
  colUm: null,
  colPrezzo: 1,
  colCapitolo: null,
  colMdo: null,
  colIntroduzione: null,
  decimal: ',',
  struttura: 'righe',
  livelliCapitolo: 1,
};

/** The name a new list gets from its file: the file name without its last extension. */
export function nomeDaPercorso(path: string, predefinito: string): string {
  const nome = nomeFile(path);
  if (nome === '') return predefinito;
  const punto = nome.lastIndexOf('.');
  return punto > 0 ? nome.slice(0, punto) : nome;
}

export function ePdf(path: string): boolean {
  return path.toLowerCase().endsWith('.pdf');
}

/** The number a "Righe di intestazione" input stands for: not a number or negative is 0. */
export function righeIntestazione(testo: string): number {
  const n = Math.floor(Number(testo));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/** The number a "Livelli di capitolo" input stands for: at least 1. */
export function livelliCapitolo(testo: string): number {
  return Math.max(1, righeIntestazione(testo));
}

/** A header's longest text; a longer one is data. */
const LUNGHEZZA_INTESTAZIONE = 60;

/** Whether a lower header cell may name a column: a year, or a short text with a letter. */
function nomeDiColonna(testo: string): boolean {
  return /^(19|20)\d\d$/.test(testo) || (testo.length <= LUNGHEZZA_INTESTAZIONE && /[A-Za-z]/.test(testo));
}

/**
 * The one header two rows make when `sotto` names the columns the merged cells of `sopra` head
 * ("Prezzo unitario (€)" over "2024 | 2025"): each column's upper text, then its lower; null when
 * `sotto` is not such a row (the program's guess reads a header by the same rule).
 */
export function intestazioneSuDueRighe(sopra: string[], sotto: string[]): string[] | null {
  const n = Math.max(sopra.length, sotto.length);
  let soloSopra = false;
  let sottoUnita = false;
  let portata = '';
  const out: string[] = [];
  for (let c = 0; c < n; c++) {
    const su = (sopra[c] ?? '').trim();
    const giu = (sotto[c] ?? '').trim();
    if (su.length > LUNGHEZZA_INTESTAZIONE) return null;
    if (giu === '') {
      soloSopra ||= su !== '';
      portata = '';
      out.push(su);
      continue;
    }
    if (!nomeDiColonna(giu)) return null;
    if (su !== '') portata = su;
    else if (portata === '') return null;
    else sottoUnita = true;
    out.push(`${portata} ${giu}`);
  }
  return soloSopra && sottoUnita ? out : null;
}

/**
 * The label of column `i` in the mapping selects: "Col N" and, when the header above the data
 * holds a text in that column, " — " and its first 32 characters; a header over two rows gives
 * each column its upper and lower texts.
 */
export function etichettaColonna(a: AnteprimaFoglio, headerRows: number, i: number, col: string): string {
  const riga = a.rows[Math.max(0, headerRows - 1)] ?? [];
  const sopra = headerRows >= 2 ? a.rows[headerRows - 2] : undefined;
  const doppia = sopra ? intestazioneSuDueRighe(sopra, riga) : null;
  const testo = ((doppia ?? riga)[i] ?? '').slice(0, 32);
  return testo === '' ? col : `${col} — ${testo}`;
}

/** The data of the new list from the typed texts: trimmed, empty as null, the year a number. */
export function metaDaTesti(nome: string, fonte: string, anno: number | null, regione: string): PrezzarioMeta {
  const o = (s: string) => (s.trim() === '' ? null : s.trim());
  return { nome: nome.trim(), fonte: o(fonte), anno, regione: o(regione) };
}

/**
 * A saved profile's mapping, with the sheet of the preview when there is one; null when the text
 * is not a JSON object.
 */
export function mappaDaProfilo(testo: string, anteprima: AnteprimaFoglio | null): ColumnMapping | null {
  let letto: unknown;
  try {
    letto = JSON.parse(testo);
  } catch {
    return null;
  }
  if (!letto || typeof letto !== 'object' || Array.isArray(letto)) return null;
  const m = { ...(letto as ColumnMapping) };
  if (anteprima) m.sheet = anteprima.sheet === '' ? null : anteprima.sheet;
  return m;
}
