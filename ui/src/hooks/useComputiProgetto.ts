import { useSignal } from '@preact/signals';
import { UiApi } from '../lib/api';
import { testiDocumentoPronti } from '../lib/testiDocumento';
import type { Computo, Project } from '../lib/tipi';
import { useCaricamento } from './useCaricamento';

/**
 * The project's bills of quantities, loaded once; a project without any gets a first one, so
 * that the bill tab always has something to edit, titled in the project's documents language.
 * The first bill is selected.
 */
export function useComputiProgetto(progetto: Project) {
  const projectId = progetto.id;
  const computi = useSignal<Computo[]>([]);
  const selezionato = useSignal<string | null>(null);
  const pronti = useSignal(false);

  useCaricamento(
    async () => {
      const elenco = await UiApi.listComputi(projectId);
      if (elenco.length > 0) return elenco;
      const td = await testiDocumentoPronti(progetto.docLang);
      // Another view may be making the first bill at the same moment: the program makes one only.
      await UiApi.createPrimoComputo(projectId, { titolo: td('prog.computo.titoloNuovo') });
      return UiApi.listComputi(projectId);
    },
    {
      applica: (elenco) => {
        computi.value = elenco;
        selezionato.value = elenco[0]?.id ?? null;
      },
      infine: () => (pronti.value = true),
    },
    [projectId],
  );

  return { computi, selezionato, pronti };
}

export type ComputiProgetto = ReturnType<typeof useComputiProgetto>;
