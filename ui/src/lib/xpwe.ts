// What the XPWE commands answer, and the few rules the import dialogs apply to it.
import type { Prezzario } from './tipi';
import { nomeFile } from './nomiFile';

export interface MisuraXpwe {
  descrizione: string | null;
  parti: number | null;
  lung: number | null;
  larg: number | null;
  hpeso: number | null;
  negativo: boolean;
}

export interface ComponenteXpwe {
  tipo: string;
  codice: string | null;
  descrizione: string;
  um: string | null;
  quantita: number;
  prezzo: number;
  fittizio: boolean;
}

export interface VoceCampioneXpwe {
  codice: string | null;
  descrizione: string;
  um: string | null;
  prezzo: number;
  qty: number;
  /** The row's quantity as the import stores it: its lines' sum, or `qty` without lines. */
  quantita: number;
  incidenzaMdo: number;
  capitolo: string | null;
  /** Its first 50 measurement lines. */
  misure: MisuraXpwe[];
  analisi: { speseGeneraliPct: number; utilePct: number; componenti: ComponenteXpwe[] } | null;
}

export interface AnteprimaXpwe {
  titolo: string;
  oggetto: string | null;
  comune: string | null;
  committente: string | null;
  sorgente: string | null;
  tipoDocumento: string;
  nRighe: number;
  nMisure: number;
  nAnalisi: number;
  nComponenti: number;
  importo: number;
  capitoli: string[];
  campione: VoceCampioneXpwe[];
  avvisi: string[];
}

export interface EsitoImportXpwe {
  computoId: string;
  titolo: string;
  righe: number;
  misure: number;
  importo: number;
  avvisi: string[];
}

export interface EsitoImportPrezzarioXpwe {
  prezzario: Prezzario;
  voci: number;
  analisi: number;
  avvisi: string[];
}

/** The "xpwe-avanzamento" event: a phase of the work on one file. */
export interface AvanzamentoXpwe {
  path: string;
  fase: string;
  fatto: number;
  totale: number;
}

/** A description on one line: white-space runs as one blank, at most 90 characters and "…". */
export function descrizioneBreve(testo: string): string {
  const una = testo.replace(/\s+/g, ' ').trim();
  const caratteri = [...una];
  return caratteri.length > 90 ? `${caratteri.slice(0, 90).join('')}…` : una;
}

/** A price list's name from its file: the name without a final ".xpwe" (any case). */
export function nomeListino(path: string): string {
  return nomeFile(path).replace(/\.xpwe$/i, '');
}

/** The first "19" or "20" and two more digits in the file name, else null. */
export function annoDaNome(path: string): number | null {
  const anno = /(?:19|20)\d{2}/.exec(nomeFile(path))?.[0];
  return anno === undefined ? null : Number(anno);
}
