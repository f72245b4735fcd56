// One function per command the interface calls, named after the command in camelCase. Arguments
// are positional here and travel as one object with the command's camelCase keys. Every function
// rejects with the program's message text (see transport.ts), which views show through
// lib/errori.ts unless they say otherwise.
import { invoke } from '../transport';
import type {
  Allegato,
  CatalogoVista,
  CalcoloRiparto,
  CondominioUnita,
  Analisi,
  AnalisiComponente,
  AnalisiInput,
  CalcoloPenale,
  Certificato,
  CertificatoInput,
  ComponenteInput,
  Computo,
  ConfrontoPreventivi,
  CronoLettura,
  DatiDetrazione,
  DatiPsc,
  ComputoInput,
  DlAtto,
  DlAttoInput,
  Misura,
  MisuraInput,
  LibrettoMisura,
  LibrettoMisuraInput,
  QeSomma,
  QuadroEconomico,
  QuadroDetrazione,
  QuadroPsc,
  QuadroSubappalto,
  RigaComputo,
  RigaCronoInput,
  RigaInput,
  DocumentoEmesso,
  ElencoAnalisi,
  FerriLista,
  FerroVoce,
  FerroVoceInput,
  ListaEconomia,
  VoceEconomia,
  VoceEconomiaInput,
  EsitoImportAnalisi,
  EsitoScaricaIndici,
  Fattura,
  FatturaInput,
  GiornaleGiorno,
  GiornaleGiornoInput,
  EsitoVerifica,
  OffertaAggiornamento,
  PreferenzeNuovoProgetto,
  NuovoProjectInput,
  ImpresaProfilo,
  IndiciTolMese,
  IndiciTolStato,
  ListaSettimanale,
  ModoRicerca,
  OpzioniRicerca,
  Prezzario,
  PrezzarioMeta,
  PrezzarioNonValido,
  PresetDetrazione,
  PrintHeader,
  Preventivo,
  PreventivoInput,
  PreventivoVoce,
  PreventivoVoceInput,
  PesiTol,
  Project,
  PropostaRevisione,
  QuotaSubappaltatore,
  RigaRiparto,
  RigaSettimanale,
  RigaSettimanaleInput,
  Riparto,
  RipartoInput,
  Sal,
  SalRiga,
  RiepilogoCopia,
  SchedaCopia,
  SchedaManutenzione,
  SchedaManutenzioneInput,
  Subappalto,
  SubappaltoInput,
  ProjectInput,
  RegimeRevisione,
  RevisioneSal,
  ArgomentiRevisione,
  ModoSicurezza,
  RubricaAnagrafica,
  RubricaInput,
  ScadenzaProssima,
  StatoIndici,
  UnitaInput,
  VoceInput,
  VocePrezzo,
  Relazione,
  RelBlock,
} from './tipi';
import type {
  AnteprimaFoglio,
  ColumnMapping,
  ImportPreview,
  ImportProfile,
  PaginaStampata,
  PdfTemplate,
} from './importPrezzario';
import type { AnteprimaXpwe, EsitoImportPrezzarioXpwe, EsitoImportXpwe } from './xpwe';

export const UiApi = {
  // Interface language and new-project defaults, kept by the program.
  linguaUi: () => invoke<string | null>('lingua_ui'),
  impostaLinguaUi: (lingua: string) => invoke<null>('imposta_lingua_ui', { lingua }),
  preferenzeNuovoProgetto: () => invoke<PreferenzeNuovoProgetto>('preferenze_nuovo_progetto'),
  impostaPreferenzeNuovoProgetto: (lingua: string | null, profilo: string) =>
    invoke<null>('imposta_preferenze_nuovo_progetto', { lingua, profilo }),

  // The letterhead of the Word documents.
  getPrintHeader: () => invoke<PrintHeader>('get_print_header'),
  setPrintHeader: (enabled: boolean, text: string) => invoke<null>('set_print_header', { enabled, text }),

  // Roles and the sections they call for.
  ruoliUtente: () => invoke<string>('ruoli_utente'),
  impostaRuoliUtente: (ruoli: string) => invoke<null>('imposta_ruoli_utente', { ruoli }),
  sezioniPerRuoli: (ruoli: string) => invoke<string[]>('sezioni_per_ruoli', { ruoli }),

  // Projects.
  listProjects: (includeArchived: boolean) => invoke<Project[]>('list_projects', { includeArchived }),
  createProject: (input: NuovoProjectInput) => invoke<Project>('create_project', { input }),
  updateProject: (id: string, input: ProjectInput) => invoke<Project>('update_project', { id, input }),
  duplicateProject: (id: string) => invoke<Project>('duplicate_project', { id }),
  setProjectArchived: (id: string, archived: boolean) =>
    invoke<Project>('set_project_archived', { id, archived }),
  deleteProject: (id: string, conferma = false) => invoke<null>('delete_project', { id, conferma }),
  exportProjectBackup: (projectId: string, outPath: string) =>
    invoke<null>('export_project_backup', { projectId, outPath }),
  importProjectBackup: (inPath: string) =>
    invoke<Project & { avvisi?: string[] }>('import_project_backup', { inPath }),
  createDemoData: () => invoke<Project>('create_demo_data'),
  scadenzeProssime: (preavviso: number) => invoke<ScadenzaProssima[]>('scadenze_prossime', { preavviso }),
  regimeRevisione: (avvio: string | null) => invoke<RegimeRevisione>('regime_revisione', { avvio }),
  pesiTolComputo: (computoId: string, sicurezza: ModoSicurezza) =>
    invoke<PesiTol>('pesi_tol_computo', { computoId, sicurezza }),
  revisioneSalProposta: (salId: string) => invoke<PropostaRevisione>('revisione_sal_proposta', { salId }),
  revisioneSalCalcola: (a: ArgomentiRevisione) => invoke<RevisioneSal>('revisione_sal_calcola', { ...a }),

  // The address book.
  listRubrica: () => invoke<RubricaAnagrafica[]>('list_rubrica'),
  createRubrica: (input: RubricaInput) => invoke<RubricaAnagrafica>('create_rubrica', { input }),
  deleteRubrica: (id: string) => invoke<null>('delete_rubrica', { id }),

  // Bills of quantities and price lists of an open project.
  listComputi: (projectId: string) => invoke<Computo[]>('list_computi', { projectId }),
  createComputo: (projectId: string, input: ComputoInput) =>
    invoke<Computo>('create_computo', { projectId, input }),
  /** The bill a project starts with: made only when it has none (else its first comes back). */
  createPrimoComputo: (projectId: string, input: ComputoInput) =>
    invoke<Computo>('create_computo', { projectId, input, primo: true }),
  listRighe: (computoId: string) => invoke<RigaComputo[]>('list_righe', { computoId }),
  setComputoSemplificata: (id: string, semplificata: boolean) =>
    invoke<null>('set_computo_semplificata', { id, semplificata }),
  updateComputo: (id: string, input: { titolo: string; fase: string | null; contratto?: boolean }) =>
    invoke<Computo>('update_computo', { id, input }),
  deleteComputo: (id: string) => invoke<null>('delete_computo', { id }),
  setComputoNelQe: (id: string, nelQe: boolean) => invoke<null>('set_computo_nel_qe', { id, nelQe }),
  setComputoACorpo: (id: string, aCorpo: boolean) => invoke<null>('set_computo_a_corpo', { id, aCorpo }),
  duplicateComputo: (id: string) => invoke<Computo>('duplicate_computo', { id }),
  /** A perizia di variante of the bill `id`: its SALs carry the bill's accounts on. */
  creaVariante: (id: string, projectId: string) =>
    invoke<Computo>('duplicate_computo', { id, variante: true, projectId }),
  importComputoInProject: (computoId: string, projectId: string) =>
    invoke<Computo>('import_computo_in_project', { computoId, projectId }),

  // The rows of a bill, their measurement lines and chapters.
  createRiga: (computoId: string, input: Partial<RigaInput>) =>
    invoke<RigaComputo>('create_riga', { computoId, input }),
  updateRiga: (id: string, input: RigaInput) => invoke<RigaComputo>('update_riga', { id, input }),
  deleteRiga: (id: string) => invoke<null>('delete_riga', { id }),
  setRigaTol: (id: string, tol: number | null) => invoke<unknown>('set_riga_tol', { id, tol }),
  setRigaSicVoce: (id: string, voce: string | null) => invoke<unknown>('set_riga_sic_voce', { id, voce }),
  setRigaQuotaRifiuti: (id: string, quota: number | null) =>
    invoke<unknown>('set_riga_quota_rifiuti', { id, quota }),
  moveRiga: (id: string, up: boolean) => invoke<unknown>('move_riga', { id, up }),
  moveCapitolo: (computoId: string, capitolo: string | null, up: boolean) =>
    invoke<unknown>('move_capitolo', { computoId, capitolo, up }),
  listMisure: (rigaId: string) => invoke<Misura[]>('list_misure', { rigaId }),
  createMisura: (rigaId: string, input: Partial<MisuraInput>) =>
    invoke<number>('create_misura', { rigaId, input }),
  updateMisura: (id: string, input: MisuraInput) => invoke<number>('update_misura', { id, input }),
  deleteMisura: (id: string) => invoke<number>('delete_misura', { id }),
  listAnalisi: () => invoke<Analisi[]>('list_analisi'),
  createRigaFromAnalisi: (computoId: string, analisiId: string) =>
    invoke<RigaComputo>('create_riga_from_analisi', { computoId, analisiId }),
  prezzariNonValidi: (projectId: string) => invoke<PrezzarioNonValido[]>('prezzari_non_validi', { projectId }),

  // The quadro economico.
  quadroEconomico: (projectId: string) => invoke<QuadroEconomico>('quadro_economico', { projectId }),
  createQeSomma: (projectId: string, descrizione: string, importo: number, ivaPct: number | null) =>
    invoke<QeSomma>('create_qe_somma', { projectId, descrizione, importo, ivaPct }),
  updateQeSomma: (id: string, descrizione: string, importo: number) =>
    invoke<QeSomma>('update_qe_somma', { id, descrizione, importo }),
  deleteQeSomma: (id: string) => invoke<null>('delete_qe_somma', { id }),
  aliquoteDelProgetto: (projectId: string) =>
    invoke<[number, number][]>('aliquote_del_progetto', { projectId }),

  // The reinforcement-bar and volume lists.
  listFerriListe: (projectId: string) => invoke<FerriLista[]>('list_ferri_liste', { projectId }),
  createFerriLista: (projectId: string, titolo: string) =>
    invoke<FerriLista>('create_ferri_lista', { projectId, titolo }),
  updateFerriLista: (id: string, titolo: string) => invoke<null>('update_ferri_lista', { id, titolo }),
  deleteFerriLista: (id: string) => invoke<null>('delete_ferri_lista', { id }),
  listFerriVoci: (listaId: string) => invoke<FerroVoce[]>('list_ferri_voci', { listaId }),
  createFerroVoce: (listaId: string, input: FerroVoceInput) =>
    invoke<FerroVoce>('create_ferro_voce', { listaId, input }),
  updateFerroVoce: (id: string, input: FerroVoceInput) => invoke<null>('update_ferro_voce', { id, input }),
  deleteFerroVoce: (id: string) => invoke<null>('delete_ferro_voce', { id }),

  // The day-work lists.
  listListeEconomia: (projectId: string) => invoke<ListaEconomia[]>('list_liste_economia', { projectId }),
  createListaEconomia: (projectId: string, titolo: string) =>
    invoke<ListaEconomia>('create_lista_economia', { projectId, titolo }),
  updateListaEconomia: (id: string, titolo: string, data: string | null) =>
    invoke<null>('update_lista_economia', { id, titolo, data }),
  deleteListaEconomia: (id: string) => invoke<null>('delete_lista_economia', { id }),
  listVociEconomia: (listaId: string) => invoke<VoceEconomia[]>('list_voci_economia', { listaId }),
  createVoceEconomia: (listaId: string, input: VoceEconomiaInput) =>
    invoke<VoceEconomia>('create_voce_economia', { listaId, input }),
  updateVoceEconomia: (id: string, input: VoceEconomiaInput) => invoke<null>('update_voce_economia', { id, input }),
  deleteVoceEconomia: (id: string) => invoke<null>('delete_voce_economia', { id }),

  listPrezzari: () => invoke<Prezzario[]>('list_prezzari'),
  listProjectPrezzari: (projectId: string) => invoke<Prezzario[]>('list_project_prezzari', { projectId }),
  setProjectPrezzari: (projectId: string, prezzarioIds: string[]) =>
    invoke<null>('set_project_prezzari', { projectId, prezzarioIds }),

  // Price lists, personal libraries and their items.
  createLibreria: (nome: string) => invoke<Prezzario>('create_libreria', { nome }),
  updatePrezzarioMeta: (id: string, meta: PrezzarioMeta) => invoke<Prezzario>('update_prezzario_meta', { id, meta }),
  setPrezzarioProroga: (id: string, validoFino: string | null, atto: string | null) =>
    invoke<null>('set_prezzario_proroga', { id, validoFino, atto }),
  deletePrezzario: (id: string) => invoke<null>('delete_prezzario', { id }),
  listVoci: (prezzarioId: string, limit: number | null) => invoke<VocePrezzo[]>('list_voci', { prezzarioId, limit }),
  createVoce: (prezzarioId: string, input: VoceInput) => invoke<VocePrezzo>('create_voce', { prezzarioId, input }),
  updateVoce: (id: string, input: VoceInput) => invoke<VocePrezzo>('update_voce', { id, input }),
  deleteVoce: (id: string) => invoke<null>('delete_voce', { id }),
  searchVoci: (query: string, o: OpzioniRicerca = {}) =>
    invoke<VocePrezzo[]>('search_voci', {
      query,
      prezzarioId: o.prezzarioId ?? null,
      prezzarioIds: o.prezzarioIds ?? null,
      mode: o.mode ?? null,
      field: o.field ?? null,
      limit: o.limit ?? null,
    }),
  indiciPrezzariStato: () => invoke<StatoIndici>('indici_prezzari_stato'),
  indiciPrezzariRicostruisci: () => invoke<StatoIndici>('indici_prezzari_ricostruisci'),
  indiciTolStato: () => invoke<IndiciTolStato>('indici_tol_stato'),
  indiciTolMese: (mese: string) => invoke<IndiciTolMese>('indici_tol_mese', { mese }),
  indiciTolAMano: (mese: string, tol: number, valore: number) =>
    invoke<IndiciTolStato>('indici_tol_a_mano', { mese, tol, valore }),
  indiciTolAManoTogli: (mese: string, tol: number) =>
    invoke<IndiciTolStato>('indici_tol_a_mano_togli', { mese, tol }),
  indiciTolSvuota: () => invoke<IndiciTolStato>('indici_tol_svuota'),
  indiciTolScarica: () => invoke<EsitoScaricaIndici>('indici_tol_scarica'),
  elenchiAnalisi: () => invoke<ElencoAnalisi[]>('elenchi_analisi'),

  // The library of price analyses, their components and the analyses of a price list.
  searchAnalisi: (
    query: string,
    mode: ModoRicerca = 'all',
    limit: number | null = null,
    ambito: 'mie' | 'tutte' | 'listini' = 'mie',
    prezzarioId: string | null = null,
  ) => invoke<Analisi[]>('search_analisi', { query, mode, limit, ambito, prezzarioId }),
  createAnalisi: (input: AnalisiInput) => invoke<Analisi>('create_analisi', { input }),
  updateAnalisi: (id: string, input: AnalisiInput) => invoke<Analisi>('update_analisi', { id, input }),
  deleteAnalisi: (id: string) => invoke<null>('delete_analisi', { id }),
  copiaAnalisi: (id: string) => invoke<Analisi>('copia_analisi', { id }),
  exportAnalisiDocx: (analisiId: string, outPath: string) =>
    invoke<null>('export_analisi_docx', { analisiId, outPath }),
  listComponenti: (analisiId: string) => invoke<AnalisiComponente[]>('list_componenti', { analisiId }),
  createComponente: (analisiId: string, input: ComponenteInput) =>
    invoke<AnalisiComponente>('create_componente', { analisiId, input }),
  updateComponente: (id: string, input: ComponenteInput) =>
    invoke<AnalisiComponente>('update_componente', { id, input }),
  deleteComponente: (id: string) => invoke<null>('delete_componente', { id }),
  importAnalisiPrezzario: (prezzarioId: string, path: string) =>
    invoke<EsitoImportAnalisi>('import_analisi_prezzario', { prezzarioId, path }),
  eliminaAnalisiPrezzario: (prezzarioId: string) =>
    invoke<number>('elimina_analisi_prezzario', { prezzarioId }),

  // The online catalogue of price lists.
  catalogoPrezzari: (forza: boolean) => invoke<CatalogoVista>('catalogo_prezzari', { forza }),
  scaricaPrezzario: (url: string, sha256: string, byte: number) =>
    invoke<Prezzario>('scarica_prezzario', { url, sha256, byte }),

  // Price lists from a sheet, a delimited text or a PDF, and the saved column mappings.
  importPreview: (path: string, sheet: string | null, mostraNascosti = false) =>
    invoke<AnteprimaFoglio>('import_preview', { path, sheet, mostraNascosti }),
  importGuessMapping: (path: string, sheet: string | null) =>
    invoke<ColumnMapping>('import_guess_mapping', { path, sheet }),
  importAnalyze: (path: string, mapping: ColumnMapping) => invoke<ImportPreview>('import_analyze', { path, mapping }),
  importCommit: (path: string, mapping: ColumnMapping, meta: PrezzarioMeta) =>
    invoke<Prezzario>('import_commit', { path, mapping, meta }),
  importPdfAnalyze: (path: string, template: PdfTemplate) =>
    invoke<ImportPreview>('import_pdf_analyze', { path, template }),
  importPdfPagina: (path: string, template: PdfTemplate, pagina: number) =>
    invoke<PaginaStampata>('import_pdf_pagina', { path, template, pagina }),
  importPdfCommit: (path: string, template: PdfTemplate, meta: PrezzarioMeta) =>
    invoke<Prezzario>('import_pdf_commit', { path, template, meta }),
  listImportProfiles: () => invoke<ImportProfile[]>('list_import_profiles'),
  saveImportProfile: (nome: string, mapping: string) => invoke<ImportProfile>('save_import_profile', { nome, mapping }),
  saveTempImport: (dataUrl: string, filename: string) => invoke<string>('save_temp_import', { dataUrl, filename }),

  // Files attached to a project, and the pictures of the rich texts.
  listAllegati: (projectId: string) => invoke<Allegato[]>('list_allegati', { projectId }),
  addAllegato: (projectId: string, srcPath: string, categoria: string | null) =>
    invoke<Allegato>('add_allegato', { projectId, srcPath, categoria }),
  updateAllegato: (id: string, nome: string, categoria: string, note: string, voce: string) =>
    invoke<null>('update_allegato', { id, nome, categoria, note, voce }),
  deleteAllegato: (id: string) => invoke<null>('delete_allegato', { id }),
  openAllegato: (id: string) => invoke<null>('open_allegato', { id }),
  exportAllegato: (id: string, outPath: string) => invoke<null>('export_allegato', { id, outPath }),
  saveImage: (dataUrl: string) => invoke<string>('save_image', { dataUrl }),
  readImage: (name: string) => invoke<string>('read_image', { name }),

  // The maintenance plan: its sheets and its introduction.
  listSchedeManutenzione: (projectId: string) =>
    invoke<SchedaManutenzione[]>('list_schede_manutenzione', { projectId }),
  createSchedaManutenzione: (projectId: string, elemento: string) =>
    invoke<SchedaManutenzione>('create_scheda_manutenzione', { projectId, elemento }),
  updateSchedaManutenzione: (id: string, input: SchedaManutenzioneInput) =>
    invoke<null>('update_scheda_manutenzione', { id, input }),
  deleteSchedaManutenzione: (id: string) => invoke<null>('delete_scheda_manutenzione', { id }),
  getPianoManutenzionePremessa: (projectId: string) =>
    invoke<string>('get_piano_manutenzione_premessa', { projectId }),
  setPianoManutenzionePremessa: (projectId: string, premessa: string) =>
    invoke<null>('set_piano_manutenzione_premessa', { projectId, premessa }),

  // The project's technical reports and their rich documents (made from the blocks of the body).
  listRelazioni: (projectId: string) => invoke<Relazione[]>('list_relazioni', { projectId }),
  createRelazione: (projectId: string, titolo: string) => invoke<Relazione>('create_relazione', { projectId, titolo }),
  /** The report a project starts with: made only when it has none (else its first comes back). */
  createPrimaRelazione: (projectId: string, titolo: string) =>
    invoke<Relazione>('create_relazione', { projectId, titolo, primo: true }),
  updateRelazione: (id: string, titolo: string, corpo: string) => invoke<null>('update_relazione', { id, titolo, corpo }),
  deleteRelazione: (id: string) => invoke<null>('delete_relazione', { id }),
  exportRelazioneRichPdf: (relazioneId: string, outPath: string, blocks: RelBlock[]) =>
    invoke<null>('export_relazione_rich_pdf', { relazioneId, outPath, blocks }),
  exportRelazioneRichDocx: (relazioneId: string, outPath: string, blocks: RelBlock[]) =>
    invoke<null>('export_relazione_rich_docx', { relazioneId, outPath, blocks }),

  // XPWE exchange files: preview, a bill or a price list from a file, a bill to a file.
  // elenco: the file read as a price list (each price item once), as its price-list import reads it.
  importXpwePreview: (path: string, elenco = false) =>
    invoke<AnteprimaXpwe>('import_xpwe_preview', elenco ? { path, elenco } : { path }),
  importXpweCommit: (projectId: string, path: string, titolo: string | null) =>
    invoke<EsitoImportXpwe>('import_xpwe_commit', { projectId, path, titolo }),
  importXpwePrezzarioCommit: (path: string, meta: PrezzarioMeta) =>
    invoke<EsitoImportPrezzarioXpwe>('import_xpwe_prezzario_commit', { path, meta }),
  exportComputoXpwe: (computoId: string, outPath: string) =>
    invoke<null>('export_computo_xpwe', { computoId, outPath }),

  // The closing certificates of a project and the delay penalty.
  listCertificati: (projectId: string) => invoke<Certificato[]>('list_certificati', { projectId }),
  createCertificato: (projectId: string, tipo: string) =>
    invoke<Certificato>('create_certificato', { projectId, tipo }),
  updateCertificato: (id: string, input: CertificatoInput) => invoke<null>('update_certificato', { id, input }),
  deleteCertificato: (id: string) => invoke<null>('delete_certificato', { id }),
  penaleCertificato: (id: string) => invoke<CalcoloPenale | null>('penale_certificato', { id }),

  // The works diary of a project, one day per date.
  listGiornale: (projectId: string) => invoke<GiornaleGiorno[]>('list_giornale', { projectId }),
  createGiornaleGiorno: (projectId: string, data: string) =>
    invoke<GiornaleGiorno>('create_giornale_giorno', { projectId, data }),
  updateGiornaleGiorno: (id: string, input: GiornaleGiornoInput) =>
    invoke<null>('update_giornale_giorno', { id, input }),
  deleteGiornaleGiorno: (id: string) => invoke<null>('delete_giornale_giorno', { id }),

  // The acts of the works director and of the RUP.
  listDlAtti: (projectId: string) => invoke<DlAtto[]>('list_dl_atti', { projectId }),
  createDlAtto: (projectId: string, tipo: string) => invoke<DlAtto>('create_dl_atto', { projectId, tipo }),
  updateDlAtto: (id: string, input: DlAttoInput) => invoke<null>('update_dl_atto', { id, input }),
  deleteDlAtto: (id: string) => invoke<null>('delete_dl_atto', { id }),
  cambiaTipoDlAtto: (id: string, tipo: string) => invoke<DlAtto>('cambia_tipo_dl_atto', { id, tipo }),

  // The weekly lists of workers, plant and supplies, and their lines.
  listListeSettimanali: (projectId: string) =>
    invoke<ListaSettimanale[]>('list_liste_settimanali', { projectId }),
  createListaSettimanale: (projectId: string, dataInizio: string) =>
    invoke<ListaSettimanale>('create_lista_settimanale', { projectId, dataInizio }),
  updateListaSettimanale: (id: string, dataInizio: string, note: string) =>
    invoke<null>('update_lista_settimanale', { id, dataInizio, note }),
  deleteListaSettimanale: (id: string) => invoke<null>('delete_lista_settimanale', { id }),
  listRigheSettimanali: (listaId: string) => invoke<RigaSettimanale[]>('list_righe_settimanali', { listaId }),
  createRigaSettimanale: (listaId: string, tipo: string) =>
    invoke<RigaSettimanale>('create_riga_settimanale', { listaId, tipo }),
  updateRigaSettimanale: (id: string, input: RigaSettimanaleInput) =>
    invoke<null>('update_riga_settimanale', { id, input }),
  deleteRigaSettimanale: (id: string) => invoke<null>('delete_riga_settimanale', { id }),

  // Progress statements (SAL) of a bill.
  listSal: (computoId: string) => invoke<Sal[]>('list_sal', { computoId }),
  listLibrettoMisure: (computoId: string) => invoke<LibrettoMisura[]>('list_libretto_misure', { computoId }),
  createLibrettoMisura: (computoId: string, input: LibrettoMisuraInput) =>
    invoke<LibrettoMisura>('create_libretto_misura', { computoId, input }),
  createLibrettoMisure: (computoId: string, inputs: LibrettoMisuraInput[]) =>
    invoke<LibrettoMisura[]>('create_libretto_misure', { computoId, inputs }),
  updateLibrettoMisura: (id: string, input: LibrettoMisuraInput) =>
    invoke<LibrettoMisura>('update_libretto_misura', { id, input }),
  deleteLibrettoMisura: (id: string) => invoke<null>('delete_libretto_misura', { id }),
  exportLibrettoMisurePdf: (computoId: string, salId: string | null, outPath: string) =>
    invoke<null>('export_libretto_misure_pdf', { computoId, salId, outPath }),
  exportLibrettoMisureDocx: (computoId: string, salId: string | null, outPath: string) =>
    invoke<null>('export_libretto_misure_docx', { computoId, salId, outPath }),
  createSal: (computoId: string, data: string | null, conferma = false) =>
    invoke<Sal>('create_sal', conferma ? { computoId, data, conferma } : { computoId, data }),
  deleteSal: (id: string, conferma = false) => invoke<null>('delete_sal', { id, conferma }),
  listSalRighe: (salId: string) => invoke<SalRiga[]>('list_sal_righe', { salId }),
  updateSalRiga: (id: string, qtaEseguita: number) => invoke<number>('update_sal_riga', { id, qtaEseguita }),
  /** A lump-sum row's executed percentage: the program makes the quantity of it. */
  updateSalRigaPercentuale: (id: string, percentuale: number) =>
    invoke<number>('update_sal_riga', { id, percentuale }),
  setSalRecuperoSospeso: (id: string, sospeso: boolean) =>
    invoke<null>('set_sal_recupero_sospeso', { id, sospeso }),
  setSalPartite: (id: string, partite: boolean) => invoke<null>('set_sal_partite', { id, partite }),
  setSalData: (id: string, data: string | null) => invoke<Sal>('set_sal_data', { id, data }),
  quoteSubappaltatoriSal: (salId: string) =>
    invoke<QuotaSubappaltatore[]>('quote_subappaltatori_sal', { salId }),

  // A bill's time schedule: reading, header, one row, proposed and assigned durations.
  cronoLeggi: (computoId: string) => invoke<CronoLettura>('crono_leggi', { computoId }),
  cronoTestata: (computoId: string, consegna: string | null, tempoUtileGg: number, scala: string) =>
    invoke<null>('crono_testata', { computoId, consegna, tempoUtileGg, scala }),
  cronoRiga: (computoId: string, rigaId: string, tempi: RigaCronoInput) =>
    invoke<null>('crono_riga', { computoId, rigaId, ...tempi }),
  cronoProponi: (computoId: string) => invoke<null>('crono_proponi', { computoId }),
  cronoRipartisci: (computoId: string, righe: string[], giorni: number, criterio: string, euroAlGiorno: number) =>
    invoke<null>('crono_ripartisci', { computoId, righe, giorni, criterio, euroAlGiorno }),

  // The safety plan's data and summary.
  datiPsc: (projectId: string) => invoke<DatiPsc>('dati_psc', { projectId }),
  setDatiPsc: (projectId: string, input: DatiPsc) => invoke<null>('set_dati_psc', { projectId, input }),
  quadroPsc: (projectId: string) => invoke<QuadroPsc>('quadro_psc', { projectId }),

  // Tax deductions: the project's data, the bonus presets and the summary.
  datiDetrazione: (projectId: string) => invoke<DatiDetrazione>('dati_detrazione', { projectId }),
  setDatiDetrazione: (projectId: string, input: DatiDetrazione) =>
    invoke<null>('set_dati_detrazione', { projectId, input }),
  presetDetrazione: (bonus: string) => invoke<PresetDetrazione | null>('preset_detrazione', { bonus }),
  quadroDetrazione: (projectId: string) => invoke<QuadroDetrazione>('quadro_detrazione', { projectId }),

  // Condominium cost sharing: the units, the expenses to share, their exceptions and shares.
  listUnita: (projectId: string) => invoke<CondominioUnita[]>('list_unita', { projectId }),
  createUnita: (projectId: string) => invoke<CondominioUnita>('create_unita', { projectId }),
  updateUnita: (id: string, input: UnitaInput) => invoke<null>('update_unita', { id, input }),
  deleteUnita: (id: string) => invoke<null>('delete_unita', { id }),
  listRiparti: (projectId: string) => invoke<Riparto[]>('list_riparti', { projectId }),
  createRiparto: (projectId: string) => invoke<Riparto>('create_riparto', { projectId }),
  updateRiparto: (id: string, input: RipartoInput) => invoke<null>('update_riparto', { id, input }),
  deleteRiparto: (id: string) => invoke<null>('delete_riparto', { id }),
  righeRiparto: (ripartoId: string) => invoke<RigaRiparto[]>('righe_riparto', { ripartoId }),
  setRigaRiparto: (ripartoId: string, unitaId: string, serve: boolean, usoEsclusivo: boolean) =>
    invoke<null>('set_riga_riparto', { ripartoId, unitaId, serve, usoEsclusivo }),
  calcolaRiparto: (ripartoId: string) => invoke<CalcoloRiparto>('calcola_riparto', { ripartoId }),
  exportRipartoPdf: (ripartoId: string, outPath: string) => invoke<null>('export_riparto_pdf', { ripartoId, outPath }),
  exportRipartoDocx: (ripartoId: string, outPath: string) =>
    invoke<null>('export_riparto_docx', { ripartoId, outPath }),

  // Subcontracts, the bill rows entrusted to each and their summary.
  listSubappalti: (projectId: string) => invoke<Subappalto[]>('list_subappalti', { projectId }),
  createSubappalto: (projectId: string) => invoke<Subappalto>('create_subappalto', { projectId }),
  updateSubappalto: (id: string, input: SubappaltoInput) => invoke<null>('update_subappalto', { id, input }),
  deleteSubappalto: (id: string) => invoke<null>('delete_subappalto', { id }),
  setVoceSubappalto: (subappaltoId: string, rigaId: string, quotaPct: number | null) =>
    invoke<null>('set_voce_subappalto', { subappaltoId, rigaId, quotaPct }),
  vociDiSubappalto: (subappaltoId: string) => invoke<[string, number][]>('voci_di_subappalto', { subappaltoId }),
  quadroSubappalti: (projectId: string) => invoke<QuadroSubappalto[]>('quadro_subappalti', { projectId }),
  // The invoices of a bill in simplified accounting.
  listFatture: (computoId: string) => invoke<Fattura[]>('list_fatture', { computoId }),
  createFattura: (computoId: string) => invoke<Fattura>('create_fattura', { computoId }),
  updateFattura: (id: string, input: FatturaInput) => invoke<null>('update_fattura', { id, input }),
  deleteFattura: (id: string) => invoke<null>('delete_fattura', { id }),

  // Quotes to private clients, their items, and the contractor's letterhead.
  listPreventivi: (projectId: string) => invoke<Preventivo[]>('list_preventivi', { projectId }),
  createPreventivo: (projectId: string) => invoke<Preventivo>('create_preventivo', { projectId }),
  updatePreventivo: (id: string, input: PreventivoInput) => invoke<null>('update_preventivo', { id, input }),
  deletePreventivo: (id: string) => invoke<null>('delete_preventivo', { id }),
  listPreventivoVoci: (preventivoId: string) =>
    invoke<PreventivoVoce[]>('list_preventivo_voci', { preventivoId }),
  createPreventivoVoce: (preventivoId: string, input: PreventivoVoceInput) =>
    invoke<PreventivoVoce>('create_preventivo_voce', { preventivoId, input }),
  updatePreventivoVoce: (id: string, input: PreventivoVoceInput) =>
    invoke<null>('update_preventivo_voce', { id, input }),
  deletePreventivoVoce: (id: string) => invoke<null>('delete_preventivo_voce', { id }),
  seedPreventivoFromComputo: (preventivoId: string, computoId: string) =>
    invoke<number>('seed_preventivo_from_computo', { preventivoId, computoId }),
  getImpresa: () => invoke<ImpresaProfilo>('get_impresa'),
  setImpresa: (profilo: ImpresaProfilo) => invoke<null>('set_impresa', { profilo }),

  // Bills compared as competing offers.
  confrontoPreventivi: (computoIds: string[]) =>
    invoke<ConfrontoPreventivi>('confronto_preventivi', { computoIds }),
  exportConfrontoPdf: (projectId: string, computoIds: string[], outPath: string) =>
    invoke<null>('export_confronto_pdf', { projectId, computoIds, outPath }),

  // The register of issued documents.
  listDocumentiEmessi: (projectId: string) => invoke<DocumentoEmesso[]>('list_documenti_emessi', { projectId }),
  verificaDocumento: (projectId: string, path: string) =>
    invoke<EsitoVerifica>('verifica_documento', { projectId, path }),

  // Safety copies and program updates.
  copiaSicurezzaSeServe: () => invoke<unknown>('copia_sicurezza_se_serve'),
  elencoCopieSicurezza: () => invoke<SchedaCopia[]>('elenco_copie_sicurezza'),
  cartellaCopieSicurezza: () => invoke<string>('cartella_copie_sicurezza'),
  apriCartellaCopie: () => invoke<null>('apri_cartella_copie'),
  copiaSicurezzaOra: () => invoke<RiepilogoCopia>('copia_sicurezza_ora'),
  copiaSicurezzaIn: (cartella: string) => invoke<RiepilogoCopia>('copia_sicurezza_in', { cartella }),
  schedaCopiaSicurezza: (percorso: string) => invoke<SchedaCopia>('scheda_copia_sicurezza', { percorso }),
  listiniDaRiscaricare: () => invoke<string[]>('listini_da_riscaricare'),
  ripristinaCopiaSicurezza: (percorso: string) =>
    invoke<RiepilogoCopia>('ripristina_copia_sicurezza', { percorso }),
  checkAppUpdate: () => invoke<OffertaAggiornamento | null>('check_app_update'),
  installAppUpdate: () => invoke<boolean>('install_app_update'),
  riavviaApp: () => invoke<null>('riavvia_app'),
} as const;

export type UiApiType = typeof UiApi;
