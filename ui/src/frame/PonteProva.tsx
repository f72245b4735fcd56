// Only in a program started for tests: the page's shared functions on the window, so that the
// browser tests can drive dialogs, toasts and an open project before every view exists.
import { useEffect } from 'preact/hooks';
import { useConferma } from '../hooks/useConferma';
import { useToast } from '../hooks/useToast';
import { apriFile, salvaFile } from '../lib/dialoghiFile';
import { UiFormat } from '../lib/formati';
import { agganciProvaAttivi } from '../lib/guscio';
import { leggiNumero, round2, scriviNumero } from '../lib/numeri';
import { t, tPlurale } from '../lib/testi';
import { aggiornaProgetto, apriProgetto } from './statoFrame';

declare global {
  interface Window {
    __tarvomelinProva?: Record<string, unknown>;
  }
}

export function PonteProva() {
  const toast = useToast();
  const conferma = useConferma();
  useEffect(() => {
    let vivo = true;
    agganciProvaAttivi().then((attivi) => {
      if (!attivi || !vivo) return;
      window.__tarvomelinProva = {
        apriProgetto,
        aggiornaProgetto,
        toast,
        conferma,
        apriFile,
        salvaFile,
        leggiNumero,
        scriviNumero,
        round2,
        dataLunga: UiFormat.dataLunga,
        t,
        tPlurale,
      };
    });
    return () => {
      vivo = false;
      delete window.__tarvomelinProva;
    };
  }, []);
  return null;
}
