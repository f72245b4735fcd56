import { useCallback, useRef } from 'preact/hooks';

type InSequenza = <T>(compito: () => Promise<T>) => Promise<T>;

/** What `salva` of `useTestoInviato` did with a text. */
export type EsitoTesto<R> =
  /** The text is the one the record holds, or the one already on its way: nothing was sent. */
  | { tipo: 'uguale' }
  /** Saved, but a later text was sent meanwhile: this answer holds an older text. */
  | { tipo: 'superato' }
  | { tipo: 'salvato'; risposta: R };

/**
 * Saves of one text field of records (a name, a title), in the order typed. Each goes through
 * `inSequenza` after the saves before it, so that the program stores the last text typed
 * whatever order the replies come in. While a save is on its way a text is compared with that
 * one, not with the record's stored text: renaming "A" to "B" and back to "A" before the first
 * reply sends "A" again. Only the answer of the latest save is handed back as saved.
 */
export function useTestoInviato(inSequenza: InSequenza) {
  const inviati = useRef(new Map<string, { invio: number; testo: string }>());
  const contatore = useRef(0);
  return useCallback(
    async <R,>(id: string, testo: string, salvato: string, invia: (testo: string) => Promise<R>): Promise<EsitoTesto<R>> => {
      const inCorso = inviati.current.get(id);
      if (testo === (inCorso?.testo ?? salvato)) return { tipo: 'uguale' };
      const invio = ++contatore.current;
      inviati.current.set(id, { invio, testo });
      const ultimo = () => inviati.current.get(id)?.invio === invio;
      try {
        const risposta = await inSequenza(() => invia(testo));
        return ultimo() ? { tipo: 'salvato', risposta } : { tipo: 'superato' };
      } finally {
        if (ultimo()) inviati.current.delete(id);
      }
    },
    [inSequenza],
  );
}
