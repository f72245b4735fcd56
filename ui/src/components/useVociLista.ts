// The rows of the list chosen in a list tab's editor: read when the list is chosen, then added,
// changed and deleted. A change shows at once and is sent without waiting, after the changes
// sent before it, so that an older copy of a row never lands after a newer one; a failure says
// so through "com.errore" and keeps what is shown. A list whose rows cannot be read shows none,
// without a message. The editor gives the commands and what a row sends and asks.
import type { Signal } from '@preact/signals';
import type { RichiestaConferma } from './ConfermaProvider';
import { useConferma } from '../hooks/useConferma';
import { useErroreToast } from '../hooks/useErroreToast';
import { useElencoModificabile } from '../hooks/useElencoModificabile';

export interface ComandiVoci<V extends { id: string }, I> {
  carica: (listaId: string) => Promise<V[]>;
  crea: (listaId: string, input: I) => Promise<V>;
  aggiorna: (id: string, input: I) => Promise<unknown>;
  elimina: (id: string) => Promise<unknown>;
  /** What a row sends when it changes. */
  inputDi: (voce: V) => I;
  /** The confirmation asked before `voce` is deleted; `null` deletes it at once (an empty row). */
  conferma: (voce: V) => RichiestaConferma | null;
}

export interface VociLista<V, I> {
  voci: Signal<V[]>;
  /** Creates a row from `input` and appends it. */
  aggiungi: (input: I) => Promise<void>;
  /** Shows `voce` with `campi` changed and sends the whole row; settles when the save has answered. */
  cambia: (voce: V, campi: Partial<V>) => Promise<void>;
  /** Asks when the row asks for it, then deletes it. */
  elimina: (voce: V) => Promise<void>;
}

export function useVociLista<V extends { id: string }, I>(listaId: string, c: ComandiVoci<V, I>): VociLista<V, I> {
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  // A row added while the rows are on their way waits for them: their answer, read before the
  // new row existed, would otherwise replace it.
  const elenco = useElencoModificabile(() => c.carica(listaId), [listaId], 'data-voce', { errore: false });
  const { voci, inSequenza } = elenco;

  const aggiungi = async (input: I) => {
    await elenco.aggiungi(() => c.crea(listaId, input));
  };

  const cambia = (voce: V, campi: Partial<V>) => {
    const nuova = { ...voce, ...campi };
    voci.value = voci.value.map((x) => (x.id === voce.id ? nuova : x));
    return inSequenza(() => c.aggiorna(voce.id, c.inputDi(nuova))).then(() => undefined, erroreToast);
  };

  const elimina = async (voce: V) => {
    const richiesta = c.conferma(voce);
    if (richiesta && !(await conferma(richiesta))) return;
    try {
      await c.elimina(voce.id);
      voci.value = voci.value.filter((x) => x.id !== voce.id);
    } catch (e) {
      erroreToast(e);
    }
  };

  return { voci, aggiungi, cambia, elimina };
}
