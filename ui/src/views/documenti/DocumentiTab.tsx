// The project's documents tab: two sub-tabs, the documents ("Elaborati") and the register of
// issued documents. The first shows the toolbar and the grid of the cards that the subsystems
// add (see carte.ts), in the fixed order; the tab keeps nothing between visits.
import { useSignal } from '@preact/signals';
import { useLingua } from '../../hooks/useLingua';
import type { Project } from '../../lib/tipi';
import { CARTE, ORDINE_CARTE } from './carte';
import { DocumentiEmessiPanel } from './DocumentiEmessiPanel';

type SottoScheda = 'elaborati' | 'emessi';

export function DocumentiTab({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const sotto = useSignal<SottoScheda>('elaborati');
  // Set by generate-all while it runs; the card buttons are disabled meanwhile.
  const occupato = useSignal(false);

  const bottone = (id: SottoScheda, testo: string) => (
    <button
      type="button"
      role="tab"
      class={`btn btn-sm ${sotto.value === id ? 'btn-primary' : 'btn-ghost'}`}
      aria-selected={sotto.value === id}
      data-sotto={id}
      onClick={() => (sotto.value = id)}
    >
      {testo}
    </button>
  );

  return (
    <div class="elaborati">
      <div class="elab-sotto" role="tablist">
        {bottone('elaborati', t('scheda.elaborati'))}
        {bottone('emessi', t('elab.tab.emessi'))}
      </div>
      {sotto.value === 'emessi' ? (
        <DocumentiEmessiPanel projectId={progetto.id} />
      ) : (
        <>
          <div class="elab-barra">
            <span class="nota">{t('elab.intro')}</span>
          </div>
          <div class="elab-griglia">
            {ORDINE_CARTE.map((id) => {
              const Carta = CARTE[id];
              return Carta ? <Carta key={id} progetto={progetto} occupato={occupato.value} /> : null;
            })}
          </div>
        </>
      )}
    </div>
  );
}
