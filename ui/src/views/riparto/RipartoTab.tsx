// The project's cost-sharing tab: the condominium's units once for all its expenses, the
// selected expense with its criterion and amount, and its shares to the cent. The view keeps no
// data of its own: every change goes to the program, which shares the expense again.
import type { PropsScheda } from '../../frame/schede';
import { useLingua } from '../../hooks/useLingua';
import { QuoteRiparto } from './QuoteRiparto';
import { RipartiPanel } from './RipartiPanel';
import { RipartoForm } from './RipartoForm';
import { UnitaTabella } from './UnitaTabella';
import { useRiparto } from './useRiparto';
import './riparto.css';

export function RipartoTab({ progetto, computi }: PropsScheda) {
  const t = useLingua();
  const stato = useRiparto(progetto.id);
  if (!stato.pronti.value) return null;
  const riparto = stato.riparti.value.find((r) => r.id === stato.selezionato.value) ?? null;

  return (
    <div class="vista-pannello rip">
      <div class="vista-pannello-corpo">
        <UnitaTabella projectId={progetto.id} stato={stato} criterio={riparto?.criterio ?? null} />
        <section class="card rip-spesa">
          {riparto ? (
            <>
              <h2>{t('rip.spese.tit')}</h2>
              <RipartoForm key={riparto.id} riparto={riparto} stato={stato} computi={computi.computi.value} />
              <QuoteRiparto riparto={riparto} nomeProgetto={progetto.name} stato={stato} />
            </>
          ) : (
            <p class="nota">{t('rip.spese.vuoto')}</p>
          )}
        </section>
      </div>
      <RipartiPanel projectId={progetto.id} stato={stato} />
    </div>
  );
}
