// The project's subcontracts tab: the subcontracts in the side panel, the selected one's data
// with the notices of its summary, and the bill rows entrusted to it. The tab computes nothing
// of its own but the plain row amounts it shows.
import type { PropsScheda } from '../../frame/schede';
import { useLingua } from '../../hooks/useLingua';
import { SubappaltiPanel } from './SubappaltiPanel';
import { SubappaltoForm } from './SubappaltoForm';
import { useSubappalti } from './useSubappalti';
import { VociSubappalto } from './VociSubappalto';
import './subappalti.css';

export function SubappaltiTab({ progetto, computi }: PropsScheda) {
  const t = useLingua();
  const stato = useSubappalti(progetto.id, computi.computi.value);
  if (!stato.pronti.value) return null;
  const scelto = stato.elenco.value.find((s) => s.id === stato.selezionato.value) ?? null;

  return (
    <div class="vista-pannello sub">
      <div class="vista-pannello-corpo">
        <section class="card sub-scheda">
          {scelto ? (
            <>
              <SubappaltoForm key={scelto.id} subappalto={scelto} stato={stato} />
              <VociSubappalto subappaltoId={scelto.id} stato={stato} />
            </>
          ) : (
            <p class="nota">{t('sub.vuoto')}</p>
          )}
        </section>
      </div>
      <SubappaltiPanel projectId={progetto.id} stato={stato} />
    </div>
  );
}
