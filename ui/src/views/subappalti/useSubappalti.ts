// The state of the subcontracts tab, all reloaded from the program: the project's subcontracts
// with the selected one and their summary, every row of the project's bills, and the quotas of
// the selected subcontract.
import { useSignal } from '@preact/signals';
import { useCallback, useRef } from 'preact/hooks';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useVivo } from '../../hooks/useVivo';
import { UiApi } from '../../lib/api';
import type { Computo, QuadroSubappalto, RigaComputo, Subappalto } from '../../lib/tipi';

export function useSubappalti(projectId: string, computi: Computo[]) {
  const vivo = useVivo();
  const erroreToast = useErroreToast();
  const elenco = useSignal<Subappalto[]>([]);
  const quadro = useSignal<QuadroSubappalto[]>([]);
  const selezionato = useSignal('');
  const righe = useSignal<RigaComputo[]>([]);
  const quote = useSignal<Map<string, number>>(new Map());
  const pronti = useSignal(false);

  // Grows at every request of the summary: only the latest answer is shown, so a slow answer
  // to an earlier change never replaces the summary of a later one.
  const richiesta = useRef(0);

  /** The summary again, after every change; a failure shows its toast. */
  const ricaricaQuadro = useCallback(async () => {
    const mia = ++richiesta.current;
    try {
      const q = await UiApi.quadroSubappalti(projectId);
      if (vivo.current && richiesta.current === mia) quadro.value = q;
    } catch (e) {
      erroreToast(e);
    }
  }, [projectId]);

  useCaricamento(() => UiApi.listSubappalti(projectId), {
    applica: (lista) => {
      elenco.value = lista;
      if (!lista.some((s) => s.id === selezionato.value)) selezionato.value = lista[0]?.id ?? '';
      void ricaricaQuadro();
    },
    infine: () => (pronti.value = true),
  }, [projectId]);

  // Every row of every bill, bill by bill; a failure leaves the list empty, silently.
  useCaricamento(
    async () => {
      const tutte: RigaComputo[] = [];
      for (const c of computi) tutte.push(...(await UiApi.listRighe(c.id)));
      return tutte;
    },
    { applica: (r) => (righe.value = r), errore: () => (righe.value = []) },
    [projectId, computi.map((c) => c.id).join('\n')],
  );

  // The quotas of the selected subcontract; a failure gives none, silently.
  useCaricamento(
    async () => (selezionato.value ? await UiApi.vociDiSubappalto(selezionato.value) : []),
    { applica: (coppie) => (quote.value = new Map(coppie)), errore: () => (quote.value = new Map()) },
    [selezionato.value],
  );

  return { elenco, quadro, selezionato, righe, quote, pronti, ricaricaQuadro };
}

export type StatoSubappalti = ReturnType<typeof useSubappalti>;
