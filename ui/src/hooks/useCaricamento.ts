import { useCallback, useEffect, useRef } from 'preact/hooks';
import { useErroreToast } from './useErroreToast';
import { useLatest } from './useLatest';
import { useVivo } from './useVivo';

export interface OpzioniCaricamento<T> {
  /** Takes the answer. */
  applica: (valore: T) => void;
  /** Takes the failure: the error toast "Errore: {0}" when absent, nothing at all when `false`. */
  errore?: ((messaggio: unknown) => void) | false;
  /** Runs after the answer or the failure has been handled. */
  infine?: () => void;
}

/**
 * Runs `carica` when the component appears, again whenever `dipendenze` change, and at every call
 * of the returned `ricarica` (which resolves once the run is over). A run's answer, failure and
 * end are handled only while the component is still shown and `dipendenze` have not changed since
 * the run started: a late answer never lands on a component gone or moved on to other data.
 */
export function useCaricamento<T>(
  carica: () => Promise<T>,
  opzioni: OpzioniCaricamento<T>,
  dipendenze: ReadonlyArray<unknown> = [],
): () => Promise<void> {
  const vivo = useVivo();
  const erroreToast = useErroreToast();
  const ultimi = useLatest({ carica, ...opzioni, erroreToast });
  // Grows at every change of `dipendenze`; a run belongs to the value it started under.
  const giro = useRef(0);

  const esegui = useCallback(async (mio: number) => {
    const attuale = () => vivo.current && giro.current === mio;
    const { carica, applica, errore, infine, erroreToast } = ultimi.current;
    try {
      const valore = await carica();
      if (attuale()) applica(valore);
    } catch (messaggio) {
      if (attuale() && errore !== false) (errore ?? erroreToast)(messaggio);
    } finally {
      if (attuale()) infine?.();
    }
  }, []);

  useEffect(() => {
    void esegui(++giro.current);
  }, dipendenze);

  return useCallback(() => esegui(giro.current), []);
}
