// The page's frame: header, navigation, the current view and the overlays no view owns.
import { useSignal, useSignalEffect } from '@preact/signals';
import { ErrorBoundary } from '../components/ErrorBoundary';
import { FileDialogHost } from '../components/FileDialogHost';
import { useAggiornamento } from '../hooks/useAggiornamento';
import { useAvvioFrame } from '../hooks/useAvvioFrame';
import { useBackendEvent } from '../hooks/useBackendEvent';
import { useConteggioCatalogo } from '../hooks/useConteggioCatalogo';
import { useDifeseFinestra } from '../hooks/useDifeseFinestra';
import { useFuocoMaiPerso } from '../hooks/useFuocoMaiPerso';
import { useOverlay } from '../hooks/useOverlay';
import { useVersion } from '../hooks/useVersion';
import { AnalisiView } from '../views/analisi/AnalisiView';
import { ProjectList } from '../views/progetti/ProjectList';
import { NovitaDialog } from '../overlays/NovitaDialog';
import { SplashScreen } from '../overlays/SplashScreen';
import { TermsOverlay } from '../overlays/TermsOverlay';
import { UpdateToast } from '../overlays/UpdateToast';
import { PreferenzeView } from '../preferenze/PreferenzeView';
import { PrezzariView } from '../views/prezzari/PrezzariView';
import { mostraAnalisi, sezioni, startupHint } from '../stores/sezioni';
import { Header } from './Header';
import { NavBar } from './NavBar';
import { ProjectView } from './ProjectView';
import { schedeVisibili } from './schede';
import {
  aperture,
  apriPreferenze,
  apriProgetto,
  chiudiPreferenze,
  mostraVista,
  progettoAperto,
  scheda,
  vista,
} from './statoFrame';
import { StartupHint } from './StartupHint';

export function AppShell() {
  const versione = useVersion();
  const conteggio = useConteggioCatalogo();
  const overlay = useOverlay();
  const agg = useAggiornamento();
  const hintChiuso = useSignal(false);

  useAvvioFrame();
  useDifeseFinestra();
  useFuocoMaiPerso();
  useBackendEvent('show-preferenze', apriPreferenze);

  // A tab that stops being shown hands over to the bill; it does not come back by itself.
  useSignalEffect(() => {
    const progetto = progettoAperto.value;
    if (progetto && !schedeVisibili(sezioni.value, progetto.profilo).some((s) => s.key === scheda.value)) {
      scheda.value = 'computo';
    }
  });
  useSignalEffect(() => {
    if (vista.value === 'analisi' && !mostraAnalisi.value) vista.value = 'progetti';
  });

  const progetto = progettoAperto.value;
  return (
    <div class="app">
      <Header />
      <NavBar conteggioCatalogo={conteggio.value} />
      <main class="contenuto">
        <ErrorBoundary key={`${vista.value}-${aperture.value}`}>
          {vista.value === 'progetti' &&
            (progetto ? (
              <ProjectView key={aperture.value} progetto={progetto} />
            ) : (
              <>
                {startupHint.value && !hintChiuso.value && (
                  <StartupHint onApriPreferenze={apriPreferenze} onChiudi={() => (hintChiuso.value = true)} />
                )}
                <ProjectList onApri={apriProgetto} />
              </>
            ))}
          {vista.value === 'prezzari' && <PrezzariView />}
          {vista.value === 'analisi' && <AnalisiView />}
          {vista.value === 'preferenze' && (
            <PreferenzeView onChiudi={chiudiPreferenze} onProgetti={() => mostraVista('progetti')} />
          )}
        </ErrorBoundary>
      </main>
      <FileDialogHost />
      {overlay.novita.value && (
        <NovitaDialog versione={versione.value} onClose={() => (overlay.novita.value = false)} />
      )}
      <UpdateToast agg={agg} />
      {overlay.terminiInAttesa.value && !overlay.splash.value && (
        <TermsOverlay onAccettate={() => (overlay.terminiInAttesa.value = false)} />
      )}
      {(overlay.splash.value || overlay.about.value) && (
        <SplashScreen
          modo={overlay.splash.value ? 'splash' : 'about'}
          versione={versione.value}
          onClose={() => (overlay.about.value = false)}
        />
      )}
    </div>
  );
}
