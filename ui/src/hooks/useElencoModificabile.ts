import { type Signal, useSignal } from '@preact/signals';
import { conCopieAVideo } from '../lib/copieAVideo';
import { fuocoFermo, mostraRiga } from '../lib/fuoco';
import { useCaricamento, type OpzioniCaricamento } from './useCaricamento';
import { useErroreToast } from './useErroreToast';
import { useInSequenza } from './useInSequenza';

export interface ElencoModificabile<V extends { id: string }> {
  voci: Signal<V[]>;
  /** False until the first reading has come (or failed): what adds to the list waits for it. */
  letti: Signal<boolean>;
  /** The queue of the list's reads, creations and saves, one after the other. */
  inSequenza: <T>(compito: () => Promise<T>) => Promise<T>;
  /** Reads the list again, through the queue. */
  ricarica: () => Promise<void>;
  /**
   * Makes a record with `crea`, through the queue, puts it first or last, and shows it: in view,
   * its first field focused unless the user has gone on elsewhere meanwhile. Answers the record,
   * or null after saying the failure.
   */
  aggiungi: (crea: () => Promise<V>, dove?: 'inizio' | 'fine') => Promise<V | null>;
}

/**
 * A list the user edits while it may still be on its way. Its reads go through the same queue
 * as its creations and saves: a record made while the list is read waits for that reading,
 * which, made before the record existed, would otherwise take it off the screen; and a reading
 * keeps the screen's copy of every record it brings, with what was typed in it and not yet saved.
 * `attributo` marks a record's row on screen (`data-voce={v.id}`), for showing a new one.
 */
export function useElencoModificabile<V extends { id: string }>(
  carica: () => Promise<V[]>,
  dipendenze: ReadonlyArray<unknown>,
  attributo: string,
  opzioni: Pick<OpzioniCaricamento<V[]>, 'errore'> = {},
): ElencoModificabile<V> {
  const erroreToast = useErroreToast();
  const voci = useSignal<V[]>([]);
  const letti = useSignal(false);
  const inSequenza = useInSequenza();

  const ricarica = useCaricamento(
    () => inSequenza(carica),
    { ...opzioni, applica: (l) => (voci.value = conCopieAVideo(l, voci.value)), infine: () => (letti.value = true) },
    dipendenze,
  );

  const aggiungi = async (crea: () => Promise<V>, dove: 'inizio' | 'fine' = 'fine') => {
    const fermo = fuocoFermo();
    try {
      const nuova = await inSequenza(crea);
      const altre = voci.value.filter((x) => x.id !== nuova.id);
      voci.value = dove === 'inizio' ? [nuova, ...altre] : [...altre, nuova];
      mostraRiga(attributo, nuova.id, fermo);
      return nuova;
    } catch (e) {
      erroreToast(e);
      return null;
    }
  };

  return { voci, letti, inSequenza, ricarica, aggiungi };
}
