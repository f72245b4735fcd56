// The open project: its bills and price lists, loaded once per opening, and the active tab's
// content from the tab registry.
import { ErrorBoundary } from '../components/ErrorBoundary';
import { useComputiProgetto } from '../hooks/useComputiProgetto';
import { usePrezzariProgetto } from '../hooks/usePrezzariProgetto';
import type { Project } from '../lib/tipi';
import { rigaScheda } from './schede';
import { aggiornaProgetto, scheda } from './statoFrame';

export function ProjectView({ progetto }: { progetto: Project }) {
  const computi = useComputiProgetto(progetto);
  const prezzari = usePrezzariProgetto(progetto.id);
  const { key, labelKey, component: Contenuto } = rigaScheda(scheda.value);

  return (
    <div class="progetto" data-progetto={progetto.id} data-pronto={computi.pronti.value ? '' : undefined}>
      <ErrorBoundary key={key}>
        <Contenuto
          progetto={progetto}
          labelKey={labelKey}
          onSalvato={aggiornaProgetto}
          computi={computi}
          prezzari={prezzari}
        />
      </ErrorBoundary>
    </div>
  );
}
