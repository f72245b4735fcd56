import { useEffect } from 'preact/hooks';
import { UiApi } from '../lib/api';
import { adottaLinguaProgramma } from '../stores/lingua';
import { caricaNuovoProgetto } from '../stores/nuovoProgetto';
import { caricaRuoli } from '../stores/ruoli';

/**
 * What the frame asks the program once it is first shown, without waiting for one answer
 * before the next question: nothing here is shown to the user when it fails.
 */
export function useAvvioFrame(): void {
  useEffect(() => {
    void adottaLinguaProgramma();
    void caricaNuovoProgetto();
    void caricaRuoli();
    UiApi.copiaSicurezzaSeServe().catch(() => {});
  }, []);
}
