// The project tab "computo": the editor of the chosen bill beside a side panel with a rail of
// two buttons, the item search and the list of the project's bills. The open panel is kept in
// local storage under "tm.panel.computo" ("search", "computi", or "" for closed).
import { useSignal } from '@preact/signals';
import type { ComponentChildren } from 'preact';
import type { PropsScheda } from '../../frame/schede';
import { useLingua } from '../../hooks/useLingua';
import type { Computo } from '../../lib/tipi';
import { ComputiPanel } from './ComputiPanel';
import { ImportaXpweComputo } from '../xpwe/ImportaXpweComputo';
import { ComputoEditor } from './ComputoEditor';
import './computo.css';

type Pannello = 'search' | 'computi' | '';
const CHIAVE_PANNELLO = 'tm.panel.computo';

function leggiPannello(): Pannello {
  try {
    const v = localStorage.getItem(CHIAVE_PANNELLO);
    return v === 'computi' || v === '' ? v : 'search';
  } catch {
    return 'search';
  }
}

function scriviPannello(v: Pannello): void {
  try {
    localStorage.setItem(CHIAVE_PANNELLO, v);
  } catch {
    // A page without storage keeps the panel for this visit only.
  }
}

export function ComputoTab({ progetto, computi, prezzari }: PropsScheda) {
  const t = useLingua();
  const pannello = useSignal<Pannello>(leggiPannello());
  const scelto = computi.computi.value.find((c) => c.id === computi.selezionato.value) ?? null;

  const apri = (p: Pannello) => {
    const nuovo = pannello.value === p ? '' : p;
    pannello.value = nuovo;
    scriviPannello(nuovo);
  };

  const laterale = (cerca: ComponentChildren) => (
    <aside class={`computo-laterale${pannello.value ? ' aperto' : ''}`}>
      <div class="computo-rail">
        <button
          type="button"
          class={`btn-rail${pannello.value === 'search' ? ' attivo' : ''}`}
          title={t('computo.cerca.tit')}
          onClick={() => apri('search')}
        >
          <span class="btn-rail-testo">{t('com.cerca')}</span>
        </button>
        <button
          type="button"
          class={`btn-rail${pannello.value === 'computi' ? ' attivo' : ''}`}
          title={t('computo.rail.computi.tit')}
          onClick={() => apri('computi')}
        >
          <span class="btn-rail-testo">{t('computo.rail.computi')}</span>
        </button>
      </div>
      {pannello.value === 'search' && (
        <div class="computo-pannello" data-pannello="search">
          <h3>{t('computo.cerca.tit')}</h3>
          {cerca}
        </div>
      )}
      {pannello.value === 'computi' && (
        <div class="computo-pannello" data-pannello="computi">
          <h3>{t('computo.panel.computi')}</h3>
          <ComputiPanel
            projectId={progetto.id}
            docLang={progetto.docLang}
            computi={computi}
            onPrezzariCambiati={() => void prezzari.ricarica()}
            azioni={<ImportaXpweComputo progetto={progetto} computi={computi} />}
          />
        </div>
      )}
    </aside>
  );

  const titoloCambiato = (c: Computo) => {
    computi.computi.value = computi.computi.value.map((x) => (x.id === c.id ? c : x));
  };

  if (!scelto) {
    return (
      <div class="computo-corpo">
        <section class="card vuoto-centrato computo-editor">
          {computi.pronti.value && <p>{t('prog.editor.vuoto')}</p>}
        </section>
        {laterale(null)}
      </div>
    );
  }
  return (
    <ComputoEditor
      key={scelto.id}
      progetto={progetto}
      computo={scelto}
      onTitolo={titoloCambiato}
      pannello={laterale}
    />
  );
}
