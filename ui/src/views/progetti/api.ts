// Commands of the project list that the shared command table does not carry yet, with the same
// shape as it: named after the command in camelCase, arguments positional, sent with the
// command's camelCase keys, rejecting with the program's message text.
import { invoke } from '../../transport';
import type { Project, StatoProgetto } from '../../lib/tipi';

/** The record `create_project` and `update_project` take as `input`: all 21 keys. */
export interface ProjectInput {
  name: string;
  client: string | null;
  location: string | null;
  ivaDefault: number;
  status: StatoProgetto;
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
}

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

export const ApiProgetti = {
  listProjects: (includeArchived: boolean) => invoke<Project[]>('list_projects', { includeArchived }),
  createProject: (input: NuovoProjectInput) => invoke<Project>('create_project', { input }),
  updateProject: (id: string, input: ProjectInput) => invoke<Project>('update_project', { id, input }),
  duplicateProject: (id: string) => invoke<Project>('duplicate_project', { id }),
  setProjectArchived: (id: string, archived: boolean) =>
    invoke<Project>('set_project_archived', { id, archived }),
  deleteProject: (id: string) => invoke<null>('delete_project', { id }),
  exportProjectBackup: (projectId: string, outPath: string) =>
    invoke<null>('export_project_backup', { projectId, outPath }),
  importProjectBackup: (inPath: string) => invoke<Project>('import_project_backup', { inPath }),
  scadenzeProssime: (preavviso: number) => invoke<ScadenzaProssima[]>('scadenze_prossime', { preavviso }),
} as const;
