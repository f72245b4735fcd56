// Commands of the identifying-data tab and its address book that the shared command table does
// not carry yet; same shape as the table: camelCase names, positional arguments, rejecting
// with the program's message text.
import { invoke } from '../../transport';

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

export interface RubricaInput {
  label: string;
  client: string | null;
  ente: string | null;
  rup: string | null;
  tecnico: string | null;
}

/** Which price-revision rules apply to a procedure started on a given day. */
export interface RegimeRevisione {
  regime: string;
  dal: string;
}

export const ApiAnagrafica = {
  listRubrica: () => invoke<RubricaAnagrafica[]>('list_rubrica'),
  createRubrica: (input: RubricaInput) => invoke<RubricaAnagrafica>('create_rubrica', { input }),
  deleteRubrica: (id: string) => invoke<null>('delete_rubrica', { id }),
  regimeRevisione: (avvio: string | null) => invoke<RegimeRevisione>('regime_revisione', { avvio }),
} as const;
