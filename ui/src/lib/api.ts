// One function per command the interface calls, named after the command in camelCase. Arguments
// are positional here and travel as one object with the command's camelCase keys. Every function
// rejects with the program's message text, which views show through "com.errore" unless they
// say otherwise.
import { invoke } from '../transport';
import type {
  CatalogoPrezzari,
  Computo,
  ComputoInput,
  OffertaAggiornamento,
  PreferenzeNuovoProgetto,
  Prezzario,
  Project,
} from './tipi';

export const UiApi = {
  // Interface language and new-project defaults, kept by the program.
  linguaUi: () => invoke<string | null>('lingua_ui'),
  impostaLinguaUi: (lingua: string) => invoke<null>('imposta_lingua_ui', { lingua }),
  preferenzeNuovoProgetto: () => invoke<PreferenzeNuovoProgetto>('preferenze_nuovo_progetto'),
  impostaPreferenzeNuovoProgetto: (lingua: string | null, profilo: string) =>
    invoke<null>('imposta_preferenze_nuovo_progetto', { lingua, profilo }),

  // Roles and the sections they call for.
  ruoliUtente: () => invoke<string>('ruoli_utente'),
  impostaRuoliUtente: (ruoli: string) => invoke<null>('imposta_ruoli_utente', { ruoli }),
  sezioniPerRuoli: (ruoli: string) => invoke<string[]>('sezioni_per_ruoli', { ruoli }),

  // Projects.
  createDemoData: () => invoke<Project>('create_demo_data'),

  // Bills of quantities and price lists of an open project.
  listComputi: (projectId: string) => invoke<Computo[]>('list_computi', { projectId }),
  createComputo: (projectId: string, input: ComputoInput) =>
    invoke<Computo>('create_computo', { projectId, input }),
  listPrezzari: () => invoke<Prezzario[]>('list_prezzari'),
  listProjectPrezzari: (projectId: string) => invoke<Prezzario[]>('list_project_prezzari', { projectId }),
  catalogoPrezzari: (forza: boolean) => invoke<CatalogoPrezzari>('catalogo_prezzari', { forza }),

  // Safety copies and program updates.
  copiaSicurezzaSeServe: () => invoke<unknown>('copia_sicurezza_se_serve'),
  checkAppUpdate: () => invoke<OffertaAggiornamento | null>('check_app_update'),
  installAppUpdate: () => invoke<boolean>('install_app_update'),
  riavviaApp: () => invoke<null>('riavvia_app'),
} as const;

export type UiApiType = typeof UiApi;
