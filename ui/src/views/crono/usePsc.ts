import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useVivo } from '../../hooks/useVivo';
import { UiApi } from '../../lib/api';
import type { DatiPsc, QuadroPsc } from '../../lib/tipi';

/**
 * The project's safety-plan data, read with the project, and its summary, read again whenever the
 * project or the shown schedule changes. A failed reading empties the summary without a toast:
 * the block then shows its texts for no summary.
 */
export function usePsc(projectId: string, versioneCrono: unknown) {
  const erroreToast = useErroreToast();
  const inSequenza = useInSequenza();
  const dati = useSignal<DatiPsc | null>(null);
  const quadro = useSignal<QuadroPsc | null>(null);

  const vivo = useVivo();

  const leggiQuadro = async () => {
    let q: QuadroPsc | null = null;
    try {
      q = await UiApi.quadroPsc(projectId);
    } catch {
      q = null;
    }
    if (vivo.current) quadro.value = q;
  };
  // The data are read with the project only: the schedule changes none of them, and a reading
  // made while a save of them is on its way would put the older values back on screen, for the
  // next save to send. The summary follows the schedule too.
  useCaricamento(() => UiApi.datiPsc(projectId), { applica: (letti) => (dati.value = letti), errore: false }, [projectId]);
  useCaricamento(
    () => UiApi.quadroPsc(projectId),
    { applica: (q) => (quadro.value = q), errore: () => (quadro.value = null) },
    [projectId, versioneCrono],
  );

  /** Saves the loaded data with `cambio` applied, then reads the summary again. */
  const salva = async (cambio: Partial<DatiPsc>) => {
    if (!dati.value) return;
    const nuovi = { ...dati.value, ...cambio };
    dati.value = nuovi;
    try {
      await inSequenza(() => UiApi.setDatiPsc(projectId, nuovi));
    } catch (e) {
      erroreToast(e);
      return;
    }
    await leggiQuadro();
  };

  return { dati, quadro, salva };
}
