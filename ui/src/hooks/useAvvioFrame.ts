import { useEffect } from 'preact/hooks';
import { UiApi } from '../lib/api';
import { testoCopiaFallita } from '../preferenze/copie';
import { erroreCopiaAutomatica } from '../stores/copiaAutomatica';
import { adottaLinguaProgramma } from '../stores/lingua';
import { caricaNuovoProgetto } from '../stores/nuovoProgetto';
import { caricaRuoli } from '../stores/ruoli';
import { useToast } from './useToast';

/**
 * What the frame asks the program once it is first shown, without waiting for one answer
 * before the next question: nothing here is shown to the user when it fails, except an automatic
 * safety copy that was due and could not be written.
 */
export function useAvvioFrame(): void {
  const toast = useToast();
  useEffect(() => {
    void adottaLinguaProgramma();
    void caricaNuovoProgetto();
    void caricaRuoli();
    UiApi.copiaSicurezzaSeServe().then(
      () => (erroreCopiaAutomatica.value = null),
      (e: unknown) => {
        // A copy that failed is no copy: the user hears it today, not on the day one is needed.
        erroreCopiaAutomatica.value = e;
        toast(testoCopiaFallita(e), 'error');
      },
    );
  }, []);
}
