import { useComputed, useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { StatusPill } from '../components/StatusPill';
import { useLingua } from '../hooks/useLingua';
import { useScorriOrizzontale } from '../hooks/useScorriOrizzontale';
import { mostraAnalisi, sezioni } from '../stores/sezioni';
import { schedeVisibili, type IdScheda } from './schede';
import { mostraVista, progettoAperto, scheda, vista, type Vista } from './statoFrame';

const VISTE: readonly Vista[] = ['progetti', 'prezzari', 'analisi', 'preferenze'];

/** The navigation bar: the top views, or the open project's tabs with its state. */
export function NavBar({ conteggioCatalogo }: { conteggioCatalogo: number }) {
  const t = useLingua();
  const progetto = progettoAperto.value;
  const schede = useComputed(() => schedeVisibili(sezioni.value, progettoAperto.value?.profilo));
  const striscia = useRef<HTMLDivElement>(null);
  useScorriOrizzontale(striscia, `${progetto?.id}-${scheda.value}`);

  // The tabs are one stop of Tab, the tab shown: the arrows go from tab to tab (round the ends),
  // Home and End to the first and the last, and Enter or Space shows the tab reached, so that
  // walking the strip does not build every view on the way.
  const conFuoco = useSignal<IdScheda | null>(null);
  const frecce = (e: KeyboardEvent) => {
    const chiavi = schede.value.map((s) => s.key);
    const qui = chiavi.indexOf(conFuoco.value ?? scheda.value);
    const passi: Record<string, number> = { ArrowRight: qui + 1, ArrowLeft: qui - 1, Home: 0, End: chiavi.length - 1 };
    if (!(e.key in passi) || chiavi.length === 0 || e.altKey || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    const chiave = chiavi[(passi[e.key]! + chiavi.length) % chiavi.length]!;
    conFuoco.value = chiave;
    striscia.current?.querySelector<HTMLElement>(`[data-scheda="${chiave}"]`)?.focus();
  };
  const fermata = conFuoco.value ?? scheda.value;

  if (progetto) {
    return (
      <nav class="navbar" aria-label={progetto.name}>
        <div
          class="nav-voci nav-schede"
          role="tablist"
          aria-label={progetto.name}
          ref={striscia}
          onKeyDown={frecce}
          onFocusOut={(e) => {
            // Left, the strip's one stop is the tab shown again.
            if (!striscia.current?.contains(e.relatedTarget as Node | null)) conFuoco.value = null;
          }}
        >
          {schede.value.map(({ key, labelKey }) => (
            <button
              type="button"
              role="tab"
              key={key}
              data-scheda={key}
              aria-selected={scheda.value === key}
              tabIndex={fermata === key ? 0 : -1}
              class={`nav-voce ${scheda.value === key ? 'attiva' : ''}`}
              onClick={() => {
                scheda.value = key;
                conFuoco.value = null;
              }}
            >
              {t(labelKey)}
            </button>
          ))}
        </div>
        <span class="nav-stato">
          <StatusPill stato={progetto.status} />
        </span>
      </nav>
    );
  }

  return (
    <nav class="navbar" aria-label="Tarvomelin">
      <div class="nav-voci">
        {VISTE.filter((v) => v !== 'analisi' || mostraAnalisi.value).map((v) => (
          <button
            type="button"
            key={v}
            data-vista={v}
            aria-pressed={vista.value === v}
            class={`nav-voce ${vista.value === v ? 'attiva' : ''}`}
            onClick={() => mostraVista(v)}
          >
            {t(`nav.${v}`)}
            {v === 'prezzari' && conteggioCatalogo > 0 && (
              <span class="nav-conteggio" title={`${conteggioCatalogo} prezzari nuovi o aggiornati da scaricare`}>
                {conteggioCatalogo}
              </span>
            )}
          </button>
        ))}
      </div>
    </nav>
  );
}
