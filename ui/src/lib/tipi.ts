// Records the interface receives from the program, with the keys the program sends.

export type StatoProgetto = 'bozza' | 'in_corso' | 'concluso';

export interface Project {
  id: string;
  name: string;
  client: string | null;
  location: string | null;
  ivaDefault: number;
  status: StatoProgetto;
  archived: boolean;
  ente: string | null;
  oggetto: string | null;
  cup: string | null;
  cig: string | null;
  rup: string | null;
  tecnico: string | null;
  esecutore: string | null;
  splitPayment: boolean;
  docLang: string | null;
  profilo: string;
  avvioProcedura: string | null;
  meseAggiudicazione: string | null;
  metodologiaRevisione: string;
  anticipazionePct: number;
  garanziaImporto: number;
  pnrr: boolean;
  createdAt: string;
  updatedAt: string;
}

/** A bill of quantities of a project; its views read more keys than the frame does. */
export interface Computo {
  id: string;
  projectId: string;
  titolo: string;
  fase?: string | null;
  posizione: number;
  nelQe?: boolean;
  aCorpo?: boolean;
  [chiave: string]: unknown;
}

/** A row of a bill of quantities. */
export interface RigaComputo {
  id: string;
  computoId: string;
  codice: string | null;
  descrizione: string;
  um: string | null;
  qty: number;
  prezzoUnitario: number;
  vocePrezzoId: string | null;
  capitolo: string | null;
  sicurezza: boolean;
  sicVoce: string | null;
  incidenzaMdo: number;
  iva: number;
  posizione: number;
  misureCount: number;
  tol: number | null;
  quotaRifiuti: number | null;
}

/** The ten keys `create_riga` and `update_riga` take as `input`. */
export type RigaInput = Pick<
  RigaComputo,
  | 'codice' | 'descrizione' | 'um' | 'qty' | 'prezzoUnitario' | 'vocePrezzoId'
  | 'capitolo' | 'sicurezza' | 'incidenzaMdo' | 'iva'
>;

/** A measurement line of a bill row. */
export interface Misura {
  id: string;
  rigaId: string;
  descrizione: string | null;
  parti: number | null;
  lung: number | null;
  larg: number | null;
  hpeso: number | null;
  negativo: boolean;
  posizione: number;
}

export type MisuraInput = Omit<Misura, 'id' | 'rigaId' | 'posizione'>;

/** An additional sum of the quadro economico; `ivaPct` set on a VAT sum. */
export interface QeSomma {
  id: string;
  projectId: string;
  descrizione: string;
  importo: number;
  posizione: number;
  ivaPct: number | null;
}

export interface QuadroEconomico {
  lavori: number;
  sicurezza: number;
  manodopera: number;
  baseGara: number;
  somme: QeSomma[];
  totaleSomme: number;
  totale: number;
}

/** A price analysis as its list gives it; its views read more keys. */
export interface Analisi {
  id: string;
  nome?: string;
  [chiave: string]: unknown;
}

export interface ComputoInput {
  titolo: string;
}

/** A price list with its item count; its views read more keys than the frame does. */
export interface Prezzario {
  id: string;
  nome?: string;
  vociCount: number;
  [chiave: string]: unknown;
}

/** One edition offered by the price-list catalogue. */
export interface AggiornamentoCatalogo {
  listinoId: string;
  edizione: string;
  stato: 'nuovo' | 'aggiornamento' | 'installato' | string;
  [chiave: string]: unknown;
}

export interface CatalogoPrezzari {
  aggiornamenti: AggiornamentoCatalogo[];
  [chiave: string]: unknown;
}

/** A newer version of the program, as the update check describes it. */
export interface OffertaAggiornamento {
  versione: string;
  url: string;
  note: string | null;
}

/** Language of new projects (null: as the interface) and their profile. */
export type PreferenzeNuovoProgetto = [string | null, string];

/** The record `create_project` and `update_project` take as `input`: all 21 keys. */
export type ProjectInput = Omit<Project, 'id' | 'archived' | 'createdAt' | 'updatedAt'>;

/** What the project form sends: the keys it has fields for; the program defaults the rest. */
export type NuovoProjectInput = Pick<
  ProjectInput,
  | 'name' | 'client' | 'location' | 'ivaDefault' | 'status' | 'docLang' | 'profilo'
  | 'ente' | 'oggetto' | 'cup' | 'cig' | 'rup' | 'tecnico'
>;

/** A legal deadline of some project falling due soon (negative `mancano`: already past). */
export interface ScadenzaProssima {
  projectId: string;
  progetto: string;
  chiave: string;
  norma: string;
  quando: string;
  mancano: number;
}

/** An address-book entry: a named set of the parties heading a project's documents. */
export interface RubricaAnagrafica {
  id: string;
  label: string;
  client: string | null;
  ente: string | null;
  rup: string | null;
  tecnico: string | null;
  createdAt: string;
}

export type RubricaInput = Omit<RubricaAnagrafica, 'id' | 'createdAt'>;

/** Which price-revision rules apply to a procedure started on a given day. */
export interface RegimeRevisione {
  regime: string;
  dal: string;
}

/** The letterhead printed atop the Word documents. */
export interface PrintHeader {
  enabled: boolean;
  text: string;
}

/** One row of the register of issued documents. */
export interface DocumentoEmesso {
  id: string;
  projectId: string;
  computoId: string | null;
  tipo: string;
  nomeFile: string;
  sha256: string;
  byte: number;
  createdAt: string;
}

/** A file checked against the register. */
export interface EsitoVerifica {
  esito: 'originale' | 'firmato' | 'sconosciuto';
  tipo: string;
  nomeFile: string;
  emessoIl: string;
  sha256: string;
}
