// Offers `conferma` to every component below it: one confirmation at a time, answered with
// true only by the confirming button.
import { createContext, type ComponentChildren } from 'preact';
import { useSignal } from '@preact/signals';
import { useCallback } from 'preact/hooks';
import { ConfirmDialog } from './ConfirmDialog';

export interface RichiestaConferma {
  titolo: string;
  testo: string;
  etichettaOk?: string;
}

export type FunzioneConferma = (richiesta: RichiestaConferma) => Promise<boolean>;

interface Aperta extends RichiestaConferma {
  rispondi: (si: boolean) => void;
}

export const ConfermaContext = createContext<FunzioneConferma>(async () => false);

export function ConfermaProvider({ children }: { children: ComponentChildren }) {
  const aperta = useSignal<Aperta | null>(null);

  const conferma = useCallback<FunzioneConferma>(
    (richiesta) =>
      new Promise<boolean>((resolve) => {
        // A request left open by a view that did not wait is answered "no" before the next.
        aperta.peek()?.rispondi(false);
        const questa: Aperta = {
          ...richiesta,
          rispondi: (si) => {
            if (aperta.peek() === questa) aperta.value = null;
            resolve(si);
          },
        };
        aperta.value = questa;
      }),
    [],
  );

  const a = aperta.value;
  return (
    <ConfermaContext.Provider value={conferma}>
      {children}
      {a && (
        <ConfirmDialog
          titolo={a.titolo}
          testo={a.testo}
          etichettaOk={a.etichettaOk}
          onConfirm={() => a.rispondi(true)}
          onCancel={() => a.rispondi(false)}
        />
      )}
    </ConfermaContext.Provider>
  );
}
