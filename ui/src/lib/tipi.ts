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
  /** The project's own guarantee retention, per cent (a private contract's); null: the public 0.5 %. */
  ritenutaPct: number | null;
  /** The legal ground of the project's own retention, as typed. */
  ritenutaRif: string | null;
  /** The tender discount of the contract, per cent as typed (at most 5 decimals); 0 for none. */
  ribassoPct: number;
  /** The labour cost stays out of the amount the discount applies to, as the safety costs do. */
  manodoperaSenzaRibasso: boolean;
  /** Day-work at its tariff: overheads, and profit on tariff plus overheads, per cent. */
  economiaSpeseGeneraliPct: number;
  economiaUtilePct: number;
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
  /** A lump-sum bill: its SALs record executed percentages. */
  aCorpo?: boolean;
  /** Kept by simplified accounting (invoices) in place of SALs. */
  semplificata?: boolean;
  nelQe?: boolean;
  /** The contract bill this perizia di variante varies; null for any other bill. */
  varianteDi?: string | null;
  /** One of the bills of the project's contract: its SALs cover them all. */
  contratto?: boolean;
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

/** A reinforcement-bar and volume list of a project. */
export interface FerriLista {
  id: string;
  projectId: string;
  titolo: string;
  posizione: number;
}

/** A row of such a list: bars of `diametro` mm when `tipo` is "ferro", else a volume. */
export interface FerroVoce {
  id: string;
  listaId: string;
  tipo: string;
  descrizione: string;
  numero: number;
  diametro: number;
  dim1: number;
  dim2: number;
  dim3: number;
  posizione: number;
}

export type FerroVoceInput = Omit<FerroVoce, 'id' | 'listaId' | 'posizione'>;

/** A day-work list of a project; `data` is kept as stored and never shown. */
export interface ListaEconomia {
  id: string;
  projectId: string;
  titolo: string;
  data: string | null;
  posizione: number;
}

/** An item of a day-work list: labour, plant hire or material (any other kind is kept as is). */
export interface VoceEconomia {
  id: string;
  listaId: string;
  tipo: string;
  descrizione: string;
  um: string | null;
  qty: number;
  prezzo: number;
  posizione: number;
}

export type VoceEconomiaInput = Omit<VoceEconomia, 'id' | 'listaId' | 'posizione'>;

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
  /** After the award, under a tender discount: the contract and the sums with its saving. */
  ribasso?: { pct: number; manodoperaEsclusa: boolean; totaleSomme: number; contratto: ImportiLavori };
}

/** A price analysis: the user's own (`prezzarioId` null) or one that came with a price list. */
export interface Analisi {
  id: string;
  nome: string;
  um: string | null;
  note: string | null;
  speseGeneraliPct: number;
  utilePct: number;
  createdAt: string;
  prezzarioId: string | null;
}

/** What `create_analisi` and `update_analisi` take; an absent unit or note is stored empty. */
export interface AnalisiInput {
  nome: string;
  um?: string | null;
  note?: string | null;
  speseGeneraliPct: number;
  utilePct: number;
}

/** One component of an analysis: a quantity of a resource at a unit price. */
export interface AnalisiComponente {
  id: string;
  analisiId: string;
  tipo: string;
  descrizione: string;
  um: string | null;
  quantita: number;
  prezzoUnitario: number;
  posizione: number;
}

export type ComponenteInput = Pick<AnalisiComponente, 'tipo' | 'descrizione'> &
  Partial<Pick<AnalisiComponente, 'um' | 'quantita' | 'prezzoUnitario'>>;

/** The answer of an analysis import into a price list. */
export interface EsitoImportAnalisi {
  analisi: number;
  componenti: number;
  senzaVoce: number;
  sostituite: number;
  avvisi: string[];
}

/** A row of a bill; its views read more keys than the accounting does. */
export interface RigaComputo {
  id: string;
  computoId: string;
  qty: number;
  prezzoUnitario: number;
  [chiave: string]: unknown;
}

/**
 * A closing certificate of the works: completion ("ultimazione"), regular execution
 * ("regolare_esecuzione") or a statement of consistency ("consistenza_*"). Dates are
 * "AAAA-MM-GG" texts as typed; the day counts are whole numbers.
 */
export interface Certificato {
  id: string;
  projectId: string;
  tipo: string;
  data: string | null;
  contrattoEstremi: string;
  dataConsegna: string | null;
  dataUltimazione: string | null;
  giorniContratto: number;
  giorniProroga: number;
  giorniSospensione: number;
  lavorazioniResidue: string;
  termineResidue: string | null;
  importoContratto: number;
  importoLavori: number;
  penaleImporto: number;
  penaleMille: number;
  rataSaldo: number;
  presenti: string;
  note: string;
  /**
   * From `list_certificati`, for a certificate of regular execution: the balance of the final
   * account (its bill and closing SAL), from which the balance proposed is this less the penalty.
   */
  saldoContoFinale?: { computo: string; numeroSal: number; saldo: number } | null;
}

/** The record `update_certificato` takes as `input`: all 17 fields but the two ids. */
export type CertificatoInput = Omit<Certificato, 'id' | 'projectId' | 'saldoContoFinale'>;

/**
 * One day of the works diary: the date as stored ("AAAA-MM-GG", or any text an update gave it),
 * the eleven matters of the day as free texts, and the workers' description with their total.
 */
export interface GiornaleGiorno {
  id: string;
  projectId: string;
  data: string;
  lavorazioni: string;
  operai: string;
  operaiN: number;
  attrezzatura: string;
  provviste: string;
  meteo: string;
  idrometriche: string;
  ordini: string;
  relazioni: string;
  verbali: string;
  contestazioni: string;
  varianti: string;
  note: string;
}

/** The record `update_giornale_giorno` takes as `input`: all fourteen fields but the two ids. */
export type GiornaleGiornoInput = Omit<GiornaleGiorno, 'id' | 'projectId'>;

/**
 * An act of the works director or of the RUP (kinds beginning "rup_"). Every group of contents
 * (sosp, sin, ris, pro, ria) is present in every act; the editor shows the one of its kind.
 * Dates are "AAAA-MM-GG" texts or null; the day counts are whole numbers.
 */
export interface DlAtto {
  id: string;
  projectId: string;
  tipo: string;
  data: string | null;
  oggetto: string;
  corpo: string;
  posizione: number;
  importo: number;
  sospStato: string;
  sospConsistenza: string;
  sinDenuncia: string | null;
  sinStato: string;
  sinCause: string;
  sinNegligenza: string;
  sinRegole: string;
  sinCautele: string;
  risStima: string;
  risAddebiti: string;
  risDocumenti: string;
  risTermine: string | null;
  proGiorniChiesti: number;
  proGiorniConcessi: number;
  proDetermina: string | null;
  proEsito: string;
  riaFatto: string;
  riaRagioni: string;
  riaAtto: string;
  riaMaggioriOneri: number;
  riaDanni: number;
  riaAltro: number;
}

/** The record `update_dl_atto` takes as `input`: all 27 fields but the ids and the position. */
export type DlAttoInput = Omit<DlAtto, 'id' | 'projectId' | 'posizione'>;

/** A week's list of workers, plant and supplies; `dataInizio` is its Monday as stored. */
export interface ListaSettimanale {
  id: string;
  projectId: string;
  dataInizio: string;
  note: string;
}

/**
 * A line of a weekly list: `tipo` "operaio", "nolo" or "provvista"; `g1` … `g7` are Monday to
 * Sunday, hours for workers and plant, quantities (in `um`) for supplies.
 */
export interface RigaSettimanale {
  id: string;
  listaId: string;
  tipo: string;
  nominativo: string;
  qualifica: string;
  lavorazione: string;
  um: string;
  g1: number;
  g2: number;
  g3: number;
  g4: number;
  g5: number;
  g6: number;
  g7: number;
  posizione: number;
}

/** The record `update_riga_settimanale` takes as `input`: the twelve fields but ids and position. */
export type RigaSettimanaleInput = Omit<RigaSettimanale, 'id' | 'listaId' | 'posizione'>;

/** The delay penalty of a late certificate (per mille rate, euro amounts in cents). */
export interface CalcoloPenale {
  ritardo: number;
  aliquota: number;
  aliquotaFuori: boolean;
  importo: number;
  tetto: number;
  alTetto: boolean;
}

/** A progress statement (SAL) of a bill, with its cumulative amount. */
export interface Sal {
  id: string;
  computoId: string;
  numero: number;
  data: string | null;
  note: string | null;
  recuperoSospeso: boolean;
  partite: boolean;
  createdAt: string;
  importo: number;
  /** The amount of the previous SAL of its account (a variant's first: the contract's last), 0 without one. */
  importoPrecedente?: number;
  /** The advance still to recover when this SAL starts (0 without an advance). */
  anticipazioneAllInizio: number;
  /** The advance still to recover after this SAL's own recovery (0 without an advance). */
  anticipazioneDaRecuperare: number;
  /**
   * The payment certificate in the register of issued documents that freezes this SAL (its own,
   * or a later SAL's that deducts it), or null: its quantities and switches stay as printed.
   */
  certificatoEmesso: CertificatoEmesso | null;
  /** On the last SAL of its bill: the final account that closes on it, as its papers print it. */
  contoFinale?: ContoFinale;
  /** The day-work the contract's SALs booked up to this one, net of the discount; absent without any. */
  economia?: number;
  economie?: { id: string; titolo: string; data: string | null; salNumero: number; importo: number }[];
  /** Only under a tender discount: its figures, as every paper of the SAL prints them. */
  ribasso?: RibassoSal;
}

/** Works under the tender discount: at the bill's prices, outside the discount, net. */
export interface ImportiLavori {
  lavori: number;
  sicurezza: number;
  /** The labour kept out of the discount (0 when it stays in). */
  manodopera: number;
  soggetto: number;
  ribasso: number;
  netto: number;
}

/** A contract's tender discount: its percentage and whether labour stays out of it. */
export interface RibassoContratto {
  pct: number;
  manodoperaEsclusa: boolean;
}

/** A SAL's works to date and its contract under the project's tender discount. */
export interface RibassoSal extends RibassoContratto {
  eseguito: ImportiLavori;
  contratto: ImportiLavori;
}

/** An issued payment certificate: its file as the register names it and when it was recorded. */
export interface CertificatoEmesso {
  nomeFile: string;
  /** The register's UTC time, "YYYY-MM-DDTHH:MM:SSZ". */
  emessoIl: string;
}

/** The amounts of a bill's final account. */
export interface ContoFinale {
  /** The works executed, the last SAL's amount. */
  ammontare: number;
  /** The advance paid; null when the project grants none. */
  anticipazione: number | null;
  /** What the issued payment certificates paid. */
  acconti: number;
  /** The advance the issued certificates left to recover, which the balance recovers; null without an advance. */
  daRecuperare: number | null;
  /** The credit left to the contractor; negative when the contractor owes. */
  saldo: number;
  /** The issued payment certificates the final account deducts, by SAL. */
  certificati: { numero: number; nomeFile: string; emessoIl: string; importo: number }[];
  /** Why the balance is negative; empty when it is not. */
  cause: ('anticipazione' | 'calo' | 'acconti')[];
  /** With the cause "calo": the paid SAL the works went below, and by how much. */
  caloSal: number;
  calo: number;
}

/** An invoice of a bill kept in simplified accounting, with the works director's visto. */
export interface Fattura {
  id: string;
  computoId: string;
  numero: string;
  data: string | null;
  emittente: string;
  descrizione: string;
  imponibile: number;
  iva: number;
  visto: boolean;
  dataVisto: string | null;
  note: string;
  posizione: number;
}

/** The nine fields `update_fattura` stores. */
export type FatturaInput = Omit<Fattura, 'id' | 'computoId' | 'posizione'>;

/** A row of a SAL: the bill row as it was at the snapshot and the quantity executed to date. */
export interface SalRiga {
  id: string;
  salId: string;
  rigaId: string | null;
  codice: string | null;
  descrizione: string;
  um: string | null;
  prezzo: number;
  qtaTotale: number;
  qtaEseguita: number;
  posizione: number;
  importo: number;
  importoTotale: number;
  /** A row of a lump-sum bill: its field is the executed percentage. */
  aCorpo?: boolean;
  /** The quantity the previous SAL of the account executed on the same bill row; null without one. */
  qtaPrecedente?: number | null;
  /** What the measurements book gives the row up to the SAL's day; null when its quantity is typed. */
  libretto?: { righe: number; pagine: number[] } | null;
}

/** One line of the measurements book of the works, as the commands answer it. */
export interface LibrettoMisura {
  id: string;
  rigaId: string;
  data: string;
  descrizione: string | null;
  parti: number | null;
  lung: number | null;
  larg: number | null;
  hpeso: number | null;
  quantitaDiretta: number | null;
  negativo: boolean;
  assistente: string | null;
  numero: number;
  pagina: number;
  createdAt: string;
  /** Signed: the estimate's formula of the factors, or the quantity typed. */
  quantita: number;
  salId: string | null;
  salNumero: number | null;
  /** An issued payment certificate accounted it: it can no longer change. */
  congelata: boolean;
}

export interface LibrettoMisuraInput {
  data: string;
  rigaId: string;
  descrizione: string | null;
  parti: number | null;
  lung: number | null;
  larg: number | null;
  hpeso: number | null;
  quantitaDiretta: number | null;
  negativo: boolean;
  assistente: string | null;
}

/** A subcontractor's share of the works executed up to a SAL; `motivo` is a dictionary key. */
export interface QuotaSubappaltatore {
  subappaltatore: string;
  diretto: boolean;
  motivo: string | null;
  importo: number;
  righe: number;
  /** The share under the tender discount; `importi.netto` is `importo`. */
  importi: ImportiLavori;
}

/** A unit of the condominium, with its thousandths and the height of its floor in metres. */
export interface CondominioUnita {
  id: string;
  projectId: string;
  nome: string;
  proprietario: string;
  millesimi: number;
  millesimiUso: number;
  altezza: number;
  posizione: number;
}

export type UnitaInput = Pick<CondominioUnita, 'nome' | 'proprietario' | 'millesimi' | 'millesimiUso' | 'altezza'>;

export type CriterioRiparto = 'millesimi' | 'uso' | 'scale' | 'lastrico';

/** One expense to share among the units. */
export interface Riparto {
  id: string;
  projectId: string;
  titolo: string;
  criterio: string;
  computoId: string | null;
  spesa: number;
  delibera: string;
  note: string;
  posizione: number;
}

export type RipartoInput = Omit<Riparto, 'id' | 'projectId' | 'posizione'>;

/** An exception of a riparto: a unit left out, or holding the roof terrace's exclusive use. */
export interface RigaRiparto {
  unitaId: string;
  serve: boolean;
  usoEsclusivo: boolean;
}

export interface QuotaRiparto {
  unitaId: string;
  nome: string;
  proprietario: string;
  base: number;
  importo: number;
  arrotondata: boolean;
}

/** The shares of one riparto; `avvisi` are dictionary keys. */
export interface CalcoloRiparto {
  id: string;
  titolo: string;
  criterio: CriterioRiparto;
  criterioChiave: string;
  norma: string;
  spesa: number;
  quote: QuotaRiparto[];
  totale: number;
  centesimiDistribuiti: number;
  sommaMillesimi: number;
  escluse: number;
  avvisi: string[];
}

/** What a safety copy or a restore did. */
export interface RiepilogoCopia {
  file: string;
  progetti: number;
  prezzariPropri: number;
  contenuti: number;
  mancanti: number;
  byte: number;
  /** After a restore only: of `mancanti`, the files the copy does not hold. */
  assenti?: number;
  /** After a restore only: the first fifty files not taken, by name, with their reason. */
  nonPresi?: FileNonPreso[];
  /** After a restore only: how many more files were not taken. */
  nonPresiAltri?: number;
  /** After a restore only: the values the fields' rules refused, with table, field and row. */
  avvisi?: string[];
}

/** A content file a restore did not take: `motivo` is the reason's code, `testo` its Italian words. */
export interface FileNonPreso {
  nome: string;
  motivo: string;
  testo: string;
}

/** The description of one safety-copy archive. */
export interface SchedaCopia {
  file: string;
  nome: string;
  creatoIl: string;
  appVersion: string;
  progetti: number;
  prezzariPropri: number;
  byte: number;
  /** Read from one chosen copy only: the issued payment certificates of the register it lacks. */
  emessiMancanti?: EmessoNonNellaCopia[];
}

/** An issued payment certificate that a safety copy does not hold. */
export interface EmessoNonNellaCopia {
  progetto: string;
  salNumero: number | null;
  nomeFile: string;
  emessoIl: string;
  /** Its later registrations (reprints) the copy lacks too. */
  ristampe?: number;
}

/** A sheet of the maintenance plan: one maintainable element and its eight texts. */
export interface SchedaManutenzione {
  id: string;
  projectId: string;
  elemento: string;
  descrizione: string;
  modalitaUso: string;
  anomalie: string;
  controlli: string;
  freqControlli: string;
  interventi: string;
  freqInterventi: string;
  posizione: number;
}

export type SchedaManutenzioneInput = Omit<SchedaManutenzione, 'id' | 'projectId' | 'posizione'>;

/** A subcontract: the subcontractor, the three grounds of direct payment and the two dates. */
export interface Subappalto {
  id: string;
  projectId: string;
  subappaltatore: string;
  piccolaImpresa: boolean;
  inadempimento: boolean;
  suRichiesta: boolean;
  contrattoEstremi: string;
  dataTrasmissione: string | null;
  dataInizio: string | null;
  autorizzazione: string;
  note: string;
  posizione: number;
}

export type SubappaltoInput = Omit<Subappalto, 'id' | 'projectId' | 'posizione'>;

/** The summary beside a subcontract; `diretto` is a dictionary key or "". */
export interface QuadroSubappalto {
  id: string;
  subappaltatore: string;
  voci: number;
  affidato: number;
  sicurezza: number;
  manodopera: number;
  senzaRibasso: number;
  diretto: string;
  preavviso: number | null;
  preavvisoCorto: boolean;
  /** Only under a tender discount: it, and the entrusted shares under it. */
  ribasso?: RibassoContratto;
  importi?: ImportiLavori;
}

export interface ComputoInput {
  titolo: string;
}

/** A price list with its item count, as `list_prezzari` sends it. */
export interface Prezzario {
  id: string;
  nome: string;
  fonte: string | null;
  anno: number | null;
  regione: string | null;
  valuta: string;
  editable: boolean;
  listinoId: string | null;
  edizione: string | null;
  validoFino: string | null;
  prorogaAtto: string | null;
  createdAt: string;
  vociCount: number;
}

/** What `update_prezzario_meta` takes as `meta`. */
export interface PrezzarioMeta {
  nome: string;
  fonte: string | null;
  anno: number | null;
  regione: string | null;
}

/** One item of a price list, with the name of its list. */
export interface VocePrezzo {
  id: string;
  prezzarioId: string;
  prezzarioNome: string;
  codice: string | null;
  descrizione: string;
  um: string | null;
  prezzo: number;
  capitolo: string | null;
  incidenzaMdo: number;
  introduzione: string | null;
  tol: number | null;
}

/** What `create_voce` and `update_voce` take as `input`. */
export interface VoceInput {
  codice?: string | null;
  descrizione: string;
  um?: string | null;
  prezzo: number;
  capitolo?: string | null;
  incidenzaMdo?: number;
}

/** The search tables: how many price lists there are and how many have one. */
export interface StatoIndici {
  prezzari: number;
  conIndice: number;
}

/** The ISTAT index archive: rows, first and last month, complete months, base, last write. */
export interface IndiciTolStato {
  righe: number;
  dal: string;
  al: string;
  mesiCompleti: number;
  base: string;
  aggiornatoIl: string;
}

/** One index of a month: its works category, value and source ("istat" or "mano"). */
export interface IndiceTol {
  tol: number;
  valore: number;
  fonte: 'istat' | 'mano';
}

/** The indices of one month, ordered by category; complete when all twenty are there. */
export interface IndiciTolMese {
  mese: string;
  completo: boolean;
  valori: IndiceTol[];
}

/** What a download from ISTAT read, how many rows it wrote, and the archive after it. */
export interface EsitoScaricaIndici {
  lette: number;
  scritte: number;
  stato: IndiciTolStato;
}

/** The analyses of one price list (or the user's own, `prezzarioId` null). */
export interface ElencoAnalisi {
  prezzarioId: string | null;
  nome: string;
  analisi: number;
  componenti: number;
}

export type ModoRicerca = 'all' | 'any' | 'phrase';
export type CampoRicerca = 'both' | 'codice' | 'descrizione';

export interface OpzioniRicerca {
  prezzarioId?: string | null;
  prezzarioIds?: string[] | null;
  mode?: ModoRicerca | null;
  field?: CampoRicerca | null;
  limit?: number | null;
}

/** One edition offered by the price-list catalogue, with its state against the installed lists. */
export interface CatEdizioneVista {
  listinoId: string;
  nome: string;
  fonte: string | null;
  regione: string | null;
  edizione: string;
  revisione: number;
  anno: number | null;
  url: string;
  byte: number;
  sha256: string;
  voci: number | null;
  stato: 'nuovo' | 'aggiornamento' | 'installato' | string;
  edizioneInstallata: string | null;
  ultima: boolean;
}

/** The catalogue as `catalogo_prezzari` answers it. */
export interface CatalogoVista {
  online: boolean;
  generato: string | null;
  aggiornamenti: CatEdizioneVista[];
  nota: string | null;
}

/** Progress of a price-list download ("prezzario-download"). */
export interface AvanzamentoDownload {
  url: string;
  scaricati: number;
  totale: number;
}

/** A newer version of the program, as the update check describes it. */
export interface OffertaAggiornamento {
  versione: string;
  url: string;
  note: string | null;
}

/** Language of new projects (null: as the interface) and their profile. */
export type PreferenzeNuovoProgetto = [string | null, string];

/** The record `create_project` and `update_project` take as `input`: all 23 keys. */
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

/**
 * A price list of the project past its validity: "transitorio" while still usable for projects
 * approved in time, "scaduto" after; the two dates are those of the general rule of its year.
 */
export interface PrezzarioNonValido {
  nome: string;
  anno: number;
  stato: 'transitorio' | 'scaduto';
  fineValidita: string;
  ultimoUso: string;
  ultimaEdizione: boolean;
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

/** How the safety costs weigh on the categories. */
export type ModoSicurezza = 'pervoce' | 'proporzionale';

/** One category's share of a bill. `peso` is a percentage with two decimals. */
export interface PesoTol {
  tol: number;
  importo: number;
  peso: number;
}

/** The category weights of a bill and what keeps them from being used. */
export interface PesiTol {
  pesi: PesoTol[];
  totaleClassificato: number;
  totaleNonClassificato: number;
  vociNonClassificate: number;
  totaleLavori: number;
  totaleSicurezza: number;
  totaleRifiutiScorporati: number;
  calcolabile: boolean;
}

/** The six arguments of a revision, the same for computing and for printing. */
export interface ArgomentiRevisione {
  projectId: string;
  computoId: string;
  mesi: string[];
  salContrattuale: number;
  sicurezza: ModoSicurezza;
  espungi4: boolean;
  /** The SAL the amount was taken from, named by the printed statement. */
  salId?: string;
}

/** The figures of a price revision. */
export interface CalcoloRevisione {
  isMo: number;
  isPx: number;
  coefficientePieno: number;
  coefficiente: number;
  oltreSoglia: boolean;
  eccedenza: number;
  salContrattuale: number;
  salRevisionale: number;
}

/** The revision of one progress statement: the figures, or the reason there are none. */
export interface RevisioneSal {
  calcolo: CalcoloRevisione | null;
  ostacolo: string | null;
  meseBase: string;
  mesiRilevazione: string[];
  pesi: PesiTol;
  tolEspunte: number[];
}

/** What a progress statement suggests for its revision: months, amount and warnings. */
export interface PropostaRevisione {
  salId: string;
  numero: number;
  data: string | null;
  importoPeriodo: number;
  importoProgressivo: number;
  mesi: string[];
  precedente: number | null;
  avvisi: string[];
}

/** The letterhead printed atop the Word documents. */
export interface PrintHeader {
  enabled: boolean;
  text: string;
}

/** A file kept with a project, stored once by content in the program's archive. */
export interface Allegato {
  id: string;
  projectId: string;
  nome: string;
  file: string;
  dimensione: number;
  categoria: string;
  note: string;
  /** Letter of the entry of the final account's attached documents; '' when not listed. */
  voce: string;
  posizione: number;
  createdAt: string;
}

/** One matched item of the offer comparison: one price and amount per offer, null where missing. */
export interface RigaConfronto {
  codice: string;
  descrizione: string;
  um: string;
  qty: number | null;
  prezzi: (number | null)[];
  importi: (number | null)[];
  piuBassa: number | null;
}

/** A quote to a private client: its head. */
export interface Preventivo {
  id: string;
  projectId: string;
  numero: string | null;
  data: string | null;
  oggetto: string;
  cliente: string;
  premessa: string;
  scontoPct: number;
  iva: number;
  validitaGiorni: number;
  condizioniPagamento: string;
  note: string;
  /** Where the contract is signed: "sede", "fuori" or "" (the client is not a consumer). */
  sedeConclusione: string;
  inizioAnticipato: boolean;
  posizione: number;
  createdAt: string;
}

/** What `update_preventivo` takes as `input`: the whole head. */
export type PreventivoInput = Omit<Preventivo, 'id' | 'projectId' | 'posizione' | 'createdAt'>;

/** One priced item of a quote. */
export interface PreventivoVoce {
  id: string;
  preventivoId: string;
  codice: string | null;
  descrizione: string;
  um: string | null;
  qty: number;
  prezzo: number;
  posizione: number;
}

/** What the item commands take as `input`. */
export type PreventivoVoceInput = Omit<PreventivoVoce, 'id' | 'preventivoId' | 'posizione'>;

/** The contractor's letterhead printed on quotes; `logo` names a picture of the image store. */
export interface ImpresaProfilo {
  ragioneSociale: string;
  indirizzo: string;
  piva: string;
  cf: string;
  telefono: string;
  email: string;
  pec: string;
  logo: string;
}

/** One offer's result: its total, the items it left out and their value at the lowest prices. */
export interface EsitoOfferta {
  nome: string;
  totale: number | null;
  vociMancanti: number;
  valoreMancante: number | null;
  totaleRiallineato: number | null;
}

/** One line of a bill's schedule as `crono_leggi` sends it: a chapter or a row with its time data. */
export interface RigaCronoVista {
  id: string;
  numero: string;
  codice: string;
  descrizione: string;
  capitolo: boolean;
  sicurezza: boolean;
  importo: number;
  durataGg: number | null;
  inizioTipo: string | null;
  inizioData: string | null;
  verso: string | null;
  genere: string | null;
  scartoGg: number;
  inizio: string | null;
  fine: string | null;
  oltreTermine: boolean;
}

/** A period of the schedule's scale, or a suspension interval (no label, year 0). */
export interface PeriodoCrono {
  dal: string;
  al: string;
  etichetta: string;
  anno: number;
}

/** The whole schedule of a bill. */
export interface CronoLettura {
  consegna: string | null;
  tempoUtileGg: number | null;
  scala: string;
  termine: string | null;
  righe: RigaCronoVista[];
  periodi: PeriodoCrono[];
  perPeriodo: number[];
  progressivi: number[];
  totaleRipartito: number;
  totaleLavori: number;
  senzaDurata: number;
  oltreTermine: number;
  sospensioni: PeriodoCrono[];
  sospSoglia: string | null;
  sospGiorni: number;
  sospDanno: number;
  errore: string | null;
}

/** What `crono_riga` stores for one row. */
export interface RigaCronoInput {
  durataGg: number | null;
  inizioTipo: string;
  inizioData: string | null;
  verso: string | null;
  genere: string | null;
  scartoGg: number;
}

/** The safety plan's data of a project. */
export interface DatiPsc {
  piuImprese: boolean;
  costoOrario: number;
  oreGiorno: number;
  note: string;
}

/** Two works on site on the same days. */
export interface InterferenzaPsc {
  aNumero: string;
  aDescrizione: string;
  bNumero: string;
  bDescrizione: string;
  dal: string;
  al: string;
  giorni: number;
}

/** The safety-plan summary; `notifica` is a dictionary key. */
export interface QuadroPsc {
  interferenze: InterferenzaPsc[];
  lavorazioniConDate: number;
  giornoPeggiore: string | null;
  lavorazioniQuelGiorno: number;
  manodopera: number;
  uominiGiorno: number | null;
  notifica: string;
  costiSicurezza: number;
}

/** A project's tax-deduction data; `bonus` is a dictionary key. */
export interface DatiDetrazione {
  bonus: string;
  anno: number;
  aliquota: number;
  massimale: number;
  rate: number;
  conIva: boolean;
  tecnico: string;
  albo: string;
  note: string;
}

/** [rate, second rate, cap, instalments] of a bonus. */
export type PresetDetrazione = [number, number, number, number];

/** The deduction worked out from the bills of the quadro economico. */
export interface QuadroDetrazione {
  spesa: number;
  imponibile: number;
  iva: number;
  massimale: number;
  ammissibile: number;
  eccedenza: number;
  aliquota: number;
  detrazione: number;
  rate: number;
  rata: number;
  ultimaRata: number;
  prezzari: string[];
  righeConFonte: number;
  righeSenzaFonte: number;
  importoSenzaFonte: number;
  annoDeiValori: number;
  /** The bills counted as works (those in the quadro economico), with their taxable amounts. */
  computi: { titolo: string; importo: number }[];
}

/** Bills of the project compared as competing offers. */
export interface ConfrontoPreventivi {
  righe: RigaConfronto[];
  esiti: EsitoOfferta[];
  migliore: number | null;
  ciSonoBuchi: boolean;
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
  /** The moment of the safety copy a restore replaced the data with, for a paper issued after it. */
  dopoCopia?: string | null;
  /** For a payment certificate: what tells it, the same for its reprints. */
  certificato?: string | null;
}

/** A file checked against the register. */
export interface EsitoVerifica {
  esito: 'originale' | 'firmato' | 'sconosciuto';
  tipo: string;
  nomeFile: string;
  emessoIl: string;
  sha256: string;
}

/** A technical report of a project: its title and its body as stored rich text. */
export interface Relazione {
  id: string;
  projectId: string;
  titolo: string;
  corpo: string;
  posizione: number;
}

/** One piece of a report paragraph's text; false flags, no size and no font are left out. */
export interface RelRun {
  text: string;
  bold?: true;
  italic?: true;
  underline?: true;
  sizePt?: number;
  font?: string;
}

/** One block of a report as its documents read it. */
export type RelBlock =
  | { kind: 'paragraph'; style: string; align: string; list: string; runs: RelRun[] }
  | { kind: 'image'; data: string; pct: number; align: string }
  | { kind: 'table'; rows: string[][] };
