import { useSignal } from '@preact/signals';
import { UiApi } from '../lib/api';
import { testiDocumentoPronti } from '../lib/testiDocumento';
import type { Computo, Project } from '../lib/tipi';
import { useCaricamento } from './useCaricamento';
import { useInSequenza } from './useInSequenza';

/**
 * The project's bills of quantities, loaded once; a project without any gets a first one, so
 * that the bill tab always has something to edit, titled in the project's documents language.
 * The first bill is selected. A bill made, copied or imported goes through `inOrdine`, as the
 * load does: made while the bills are on their way, it waits for them, since their answer, read
 * before it existed, would otherwise replace the list and choose the first bill again.
 */
export function useComputiProgetto(progetto: Project) {
  const projectId = progetto.id;
  const computi = useSignal<Computo[]>([]);
  const selezionato = useSignal<string | null>(null);
  const pronti = useSignal(false);
  const inOrdine = useInSequenza();

  useCaricamento(
    () => inOrdine(async () => {
      const elenco = await UiApi.listComputi(projectId);
      if (elenco.length > 0) return elenco;
      const td = await testiDocumentoPronti(progetto.docLang);
      // Another view may be making the first bill at the same moment: the program makes one only.
      await UiApi.createPrimoComputo(projectId, { titolo: td('prog.computo.titoloNuovo') });
      return UiApi.listComputi(projectId);
    }),
    {
      applica: (elenco) => {
        computi.value = elenco;
        selezionato.value = elenco[0]?.id ?? null;
      },
      infine: () => (pronti.value = true),
    },
    [projectId],
  );

  return { computi, selezionato, pronti, inOrdine };
}

export type ComputiProgetto = ReturnType<typeof useComputiProgetto>;
