// The program's updates as the page sees them: checked at start, every six hours and when the
// menu asks; installed on request, with the download's progress; then a restart.
// A timed check that fails stays silent; a check the user asked for always answers something.
import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { UiApi } from '../lib/api';
import { apriIndirizzo } from '../lib/guscio';
import { t } from '../lib/testi';
import type { OffertaAggiornamento } from '../lib/tipi';
import { useBackendEvent } from './useBackendEvent';
import { useInterval } from './useInterval';

export const INTERVALLO_CONTROLLO_MS = 360 * 60 * 1000;
export const MESSAGGIO_CONTROLLO_FALLITO = 'Non riesco a controllare adesso: controlla la connessione.';

export type StatoAggiornamento = 'fermo' | 'scarico' | 'pronto';

/** The download's percentage, or null while the total is unknown. */
export function percentuale(payload: unknown): number | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { scaricati, totale } = payload as Record<string, unknown>;
  if (typeof totale !== 'number' || totale <= 0 || typeof scaricati !== 'number') return null;
  return Math.min(100, Math.round((scaricati / totale) * 100));
}

export function useAggiornamento() {
  const offerta = useSignal<OffertaAggiornamento | null>(null);
  const messaggio = useSignal<string | null>(null);
  const stato = useSignal<StatoAggiornamento>('fermo');
  const progresso = useSignal<number | null>(null);

  async function controllaInSilenzio() {
    try {
      const risposta = await UiApi.checkAppUpdate();
      if (risposta) offerta.value = risposta;
    } catch {
      // The next check will try again.
    }
  }

  async function controllaSuRichiesta() {
    try {
      const risposta = await UiApi.checkAppUpdate();
      if (risposta) {
        offerta.value = risposta;
        messaggio.value = null;
      } else {
        messaggio.value = t('agg.aggiornato');
      }
    } catch {
      messaggio.value = MESSAGGIO_CONTROLLO_FALLITO;
    }
  }

  useEffect(() => {
    void controllaInSilenzio();
  }, []);
  useInterval(() => void controllaInSilenzio(), INTERVALLO_CONTROLLO_MS);
  useBackendEvent('controlla-aggiornamenti', () => void controllaSuRichiesta());
  useBackendEvent('aggiornamento-avanzamento', (payload) => (progresso.value = percentuale(payload)));

  async function installa() {
    const url = offerta.peek()?.url;
    stato.value = 'scarico';
    progresso.value = 0;
    let installato = false;
    try {
      installato = (await UiApi.installAppUpdate()) === true;
    } catch {
      installato = false;
    }
    if (installato) {
      stato.value = 'pronto';
      return;
    }
    // Nothing installed: the user can still fetch the installer by hand.
    stato.value = 'fermo';
    if (url) apriIndirizzo(url).catch(() => {});
  }

  function riavvia() {
    UiApi.riavviaApp().catch(() => {});
  }

  function nascondi() {
    offerta.value = null;
    messaggio.value = null;
  }

  return { offerta, messaggio, stato, progresso, installa, riavvia, nascondi };
}

export type Aggiornamento = ReturnType<typeof useAggiornamento>;
