import { CommandConsole } from './components/CommandConsole';
import { ErrorBoundary } from './components/ErrorBoundary';
import { EventLog } from './components/EventLog';
import { Header } from './components/Header';
import { LanguageProbe } from './components/LanguageProbe';
import { useVersion } from './hooks/useVersion';

export function App() {
  const version = useVersion();
  return (
    <>
      <Header version={version} />
      <main>
        <ErrorBoundary>
          <CommandConsole />
          <LanguageProbe />
          <EventLog />
        </ErrorBoundary>
      </main>
    </>
  );
}
