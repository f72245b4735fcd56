import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { UiApi } from '../lib/api';
import { t } from '../lib/testi';
import type { Computo } from '../lib/tipi';
import { useErroreToast } from './useErroreToast';

/**
 * The project's bills of quantities, loaded once; a project without any gets a first one, so
 * that the bill tab always has something to edit. The first bill is selected.
 */
export function useComputiProgetto(projectId: string) {
  const computi = useSignal<Computo[]>([]);
  const selezionato = useSignal<string | null>(null);
  const pronti = useSignal(false);
  const errore = useErroreToast();

  useEffect(() => {
    let vivo = true;
    (async () => {
      try {
        let elenco = await UiApi.listComputi(projectId);
        if (elenco.length === 0) {
          elenco = [await UiApi.createComputo(projectId, { titolo: t('prog.computo.titoloNuovo') })];
        }
        if (!vivo) return;
        computi.value = elenco;
        selezionato.value = elenco[0]?.id ?? null;
      } catch (messaggio) {
        if (vivo) errore(messaggio);
      } finally {
        if (vivo) pronti.value = true;
      }
    })();
    return () => {
      vivo = false;
    };
  }, [projectId]);

  return { computi, selezionato, pronti };
}
