// The open project: its bills and price lists, loaded once per opening, and the active tab.
import { ErrorBoundary } from '../components/ErrorBoundary';
import { VistaInArrivo } from '../components/VistaInArrivo';
import { useComputiProgetto } from '../hooks/useComputiProgetto';
import { useLingua } from '../hooks/useLingua';
import { usePrezzariProgetto } from '../hooks/usePrezzariProgetto';
import type { Project } from '../lib/tipi';
import { AnagraficaTab } from '../views/anagrafica/AnagraficaTab';
import { DocumentiTab } from '../views/documenti/DocumentiTab';
import { aggiornaProgetto, scheda } from './statoFrame';

export function ProjectView({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const { computi, pronti } = useComputiProgetto(progetto.id);
  // Loaded here for the price-lists tab, which receives both lists once it exists.
  usePrezzariProgetto(progetto.id);
  const id = scheda.value;

  return (
    <div class="progetto" data-progetto={progetto.id} data-pronto={pronti.value ? '' : undefined}>
      <ErrorBoundary key={id}>
        {id === 'computo' && pronti.value && computi.value.length === 0 ? (
          <section class="card vuoto-centrato">
            <p>{t('prog.editor.vuoto')}</p>
          </section>
        ) : id === 'anagrafica' ? (
          <AnagraficaTab progetto={progetto} onSalvato={aggiornaProgetto} />
        ) : id === 'elaborati' ? (
          <DocumentiTab progetto={progetto} />
        ) : (
          <VistaInArrivo chiaveTitolo={`scheda.${id}`} />
        )}
      </ErrorBoundary>
    </div>
  );
}
