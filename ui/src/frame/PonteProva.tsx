// Only in a program started for tests: the page's shared functions on the window, so that the
// browser tests can drive dialogs, toasts and an open project before every view exists.
import { useEffect } from 'preact/hooks';
import { VociSearchPanel } from '../components/ricerca/VociSearchPanel';
import { useConferma } from '../hooks/useConferma';
import { useToast } from '../hooks/useToast';
import { apriFile, salvaFile } from '../lib/dialoghiFile';
import { UiFormat } from '../lib/formati';
import { agganciProvaAttivi } from '../lib/guscio';
import { calcImporto, calcImportoPct, leggiNumero, round2, scriviNumero } from '../lib/numeri';
import { t, tPlurale } from '../lib/testi';
import { progettoRicercaProva, vociInseriteProva } from './ricercaProva';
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
        calcImporto,
        calcImportoPct,
        dataLunga: UiFormat.dataLunga,
        t,
        tPlurale,
        montaRicercaVoci: (projectId: string | null) => (progettoRicercaProva.value = projectId),
        vociInserite: vociInseriteProva,
      };
    });
    return () => {
      vivo = false;
      delete window.__tarvomelinProva;
    };
  }, []);
  const progetto = progettoRicercaProva.value;
  if (!progetto) return null;
  return (
    <div class="cerca-ponte">
      <VociSearchPanel key={progetto} projectId={progetto} onInserisci={(v) => vociInseriteProva.push(v)} />
    </div>
  );
}
