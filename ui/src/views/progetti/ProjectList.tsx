// The project list, first thing the user sees: find, create, open and look after projects.
// Rebuilt each time it is shown, so filter, search and the deadlines box start afresh.
import { useSignal } from '@preact/signals';
import { ErrorBoundary } from '../../components/ErrorBoundary';
import { BarraProgetti } from './BarraProgetti';
import { BarraStato } from './BarraStato';
import { progettiVisibili, type FiltroProgetti } from './filtro';
import { ProjectForm } from './ProjectForm';
import { ScadenzeBox } from './ScadenzeBox';
import { TabellaProgetti } from './TabellaProgetti';
import { useAzioniProgetto, type ApriProgetto } from './useAzioniProgetto';
import { useProgetti } from './useProgetti';
import { useScadenze } from './useScadenze';
import './progetti.css';

interface Props {
  /** Opens a project; `appenaCreato` for one the form has just made. */
  onApri: ApriProgetto;
}

export function ProjectList({ onApri }: Props) {
  const { progetti, caricamento, ricarica } = useProgetti();
  const scadenze = useScadenze();
  const filtro = useSignal<FiltroProgetti>('attivi');
  const cerca = useSignal('');
  const formAperto = useSignal(false);
  const azioni = useAzioniProgetto(ricarica, (p, nuovo) => {
    formAperto.value = false;
    onApri(p, nuovo);
  });
  const apri = (p: Parameters<ApriProgetto>[0]) => onApri(p, false);

  return (
    <div class="prj-vista">
      <ErrorBoundary>
        <ScadenzeBox scadenze={scadenze.value} progetti={progetti.value} onApri={apri} />
        <section class="card prj-lista">
          <BarraProgetti
            cerca={cerca.value}
            filtro={filtro.value}
            onCerca={(v) => (cerca.value = v)}
            onFiltro={(f) => (filtro.value = f)}
            onImporta={() => void azioni.importa()}
            onNuovo={() => (formAperto.value = true)}
          />
          <TabellaProgetti
            righe={progettiVisibili(progetti.value, filtro.value, cerca.value)}
            caricamento={caricamento.value}
            filtro={filtro.value}
            azioni={azioni}
            onApri={apri}
          />
          <BarraStato progetti={progetti.value} />
        </section>
        {formAperto.value && <ProjectForm onCrea={azioni.crea} onClose={() => (formAperto.value = false)} />}
      </ErrorBoundary>
    </div>
  );
}
