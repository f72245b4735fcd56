import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useVivo } from '../../hooks/useVivo';
import { UiApi } from '../../lib/api';
import type { DatiDetrazione, QuadroDetrazione } from '../../lib/tipi';

/**
 * The project's deduction data and summary. Every edit is shown at once, sent whole, and followed
 * by a new reading of the summary; a failure leaves the local values as edited.
 */
export function useDetrazione(projectId: string) {
  const erroreToast = useErroreToast();
  const inSequenza = useInSequenza();
  const vivo = useVivo();
  const dati = useSignal<DatiDetrazione | null>(null);
  const quadro = useSignal<QuadroDetrazione | null>(null);

  useCaricamento(
    async () => {
      const letti = await UiApi.datiDetrazione(projectId);
      if (vivo.current) dati.value = letti;
      return UiApi.quadroDetrazione(projectId);
    },
    { applica: (q) => (quadro.value = q) },
    [projectId],
  );

  const salva = async (cambio: Partial<DatiDetrazione>) => {
    if (!dati.value) return;
    const nuovi = { ...dati.value, ...cambio };
    dati.value = nuovi;
    try {
      await inSequenza(() => UiApi.setDatiDetrazione(projectId, nuovi));
      const q = await UiApi.quadroDetrazione(projectId);
      if (vivo.current) quadro.value = q;
    } catch (e) {
      erroreToast(e);
    }
  };

  // A known bonus brings its rate, cap and instalments; otherwise only the bonus changes.
  const scegliBonus = async (bonus: string) => {
    let preset = null;
    try {
      preset = await UiApi.presetDetrazione(bonus);
    } catch {
      preset = null;
    }
    await salva(preset ? { bonus, aliquota: preset[0], massimale: preset[2], rate: preset[3] } : { bonus });
  };

  return { dati, quadro, salva, scegliBonus };
}
