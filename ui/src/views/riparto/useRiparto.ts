// The state of the cost-sharing tab, all reloaded from the program: the project's units, its
// riparti with the selected one, the selected riparto's exception rows and its last sharing.
import { useSignal } from '@preact/signals';
import { useCallback, useEffect, useRef } from 'preact/hooks';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useVivo } from '../../hooks/useVivo';
import { UiApi } from '../../lib/api';
import type { CalcoloRiparto, CondominioUnita, RigaRiparto, Riparto } from '../../lib/tipi';

export function useRiparto(projectId: string) {
  const vivo = useVivo();
  const unita = useSignal<CondominioUnita[]>([]);
  const riparti = useSignal<Riparto[]>([]);
  const selezionato = useSignal('');
  const righe = useSignal<Map<string, RigaRiparto>>(new Map());
  const calcolo = useSignal<CalcoloRiparto | null>(null);
  const pronti = useSignal(false);
  // Grow at every load of the selection and at every sharing: an older answer is dropped, so a
  // slow answer never replaces a newer one.
  const giro = useRef(0);
  const calcoli = useRef(0);

  useCaricamento(
    async () => {
      const u = await UiApi.listUnita(projectId);
      const r = await UiApi.listRiparti(projectId);
      return { u, r };
    },
    {
      applica: ({ u, r }) => {
        unita.value = u;
        riparti.value = r;
        if (!r.some((x) => x.id === selezionato.value)) selezionato.value = r[0]?.id ?? '';
      },
      infine: () => (pronti.value = true),
    },
    [projectId],
  );

  /** The shares again, after a change that can alter them; rejects with the command's message. */
  const ricalcola = useCallback(async () => {
    const id = selezionato.value;
    if (!id) return;
    const mio = giro.current;
    const calcoloMio = ++calcoli.current;
    const c = await UiApi.calcolaRiparto(id);
    if (vivo.current && giro.current === mio && calcoli.current === calcoloMio) calcolo.value = c;
  }, []);

  /** The exception rows and the shares of the selected riparto; a failure clears both, silently. */
  const caricaSelezionato = useCallback(async () => {
    const id = selezionato.value;
    const mio = ++giro.current;
    const calcoloMio = ++calcoli.current;
    if (!id) {
      righe.value = new Map();
      calcolo.value = null;
      return;
    }
    try {
      const elenco = await UiApi.righeRiparto(id);
      const c = await UiApi.calcolaRiparto(id);
      if (!vivo.current || giro.current !== mio) return;
      righe.value = new Map(elenco.map((r) => [r.unitaId, r]));
      if (calcoli.current === calcoloMio) calcolo.value = c;
    } catch {
      if (!vivo.current || giro.current !== mio) return;
      righe.value = new Map();
      calcolo.value = null;
    }
  }, []);

  const idSelezionato = selezionato.value;
  useEffect(() => {
    void caricaSelezionato();
  }, [idSelezionato]);

  return { unita, riparti, selezionato, righe, calcolo, pronti, ricalcola, caricaSelezionato };
}

export type StatoRiparto = ReturnType<typeof useRiparto>;
