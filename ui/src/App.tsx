import { ConfermaProvider } from './components/ConfermaProvider';
import { ToastProvider } from './components/ToastProvider';
import { AppShell } from './frame/AppShell';
import { PonteProva } from './frame/PonteProva';

export function App() {
  return (
    <ToastProvider>
      <ConfermaProvider>
        <AppShell />
        <PonteProva />
      </ConfermaProvider>
    </ToastProvider>
  );
}
