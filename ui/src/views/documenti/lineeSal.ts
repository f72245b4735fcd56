// The (statement, bill) pairs that the accounting cards of the documents tab list: the bills in
// order, each with its statements; a bill whose list fails is skipped silently.
import type { Computo } from '../../lib/tipi';
import { invoke } from '../../transport';

export interface SalCarta {
  id: string;
  numero: number;
}

export interface LineaSal {
  sal: SalCarta;
  computo: Computo;
}

export async function caricaLineeSal(projectId: string): Promise<{ linee: LineaSal[]; computi: number }> {
  const computi = await invoke<Computo[]>('list_computi', { projectId });
  const linee: LineaSal[] = [];
  for (const computo of computi) {
    try {
      const elenco = await invoke<SalCarta[]>('list_sal', { computoId: computo.id });
      for (const sal of elenco) linee.push({ sal, computo });
    } catch {
      // one bill that cannot be read does not hide the others
    }
  }
  return { linee, computi: computi.length };
}
