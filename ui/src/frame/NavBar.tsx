import { useComputed } from '@preact/signals';
import { StatusPill } from '../components/StatusPill';
import { useLingua } from '../hooks/useLingua';
import { useSchedeATurno } from '../hooks/useSchedeATurno';
import { useScorriOrizzontale } from '../hooks/useScorriOrizzontale';
import { mostraAnalisi, sezioni } from '../stores/sezioni';
import { schedeVisibili } from './schede';
import { mostraVista, progettoAperto, scheda, vista, type Vista } from './statoFrame';

const VISTE: readonly Vista[] = ['progetti', 'prezzari', 'analisi', 'preferenze'];

/** The navigation bar: the top views, or the open project's tabs with its state. */
export function NavBar({ conteggioCatalogo }: { conteggioCatalogo: number }) {
  const t = useLingua();
  const progetto = progettoAperto.value;
  const schede = useComputed(() => schedeVisibili(sezioni.value, progettoAperto.value?.profilo));
  const turno = useSchedeATurno(schede.value.map((s) => s.key), scheda.value);
  useScorriOrizzontale(turno.striscia.ref, `${progetto?.id}-${scheda.value}`);

  if (progetto) {
    return (
      <nav class="navbar" aria-label={progetto.name}>
        <div class="nav-voci nav-schede" role="tablist" aria-label={progetto.name} {...turno.striscia}>
          {schede.value.map(({ key, labelKey }) => (
            <button
              type="button"
              role="tab"
              key={key}
              data-scheda={key}
              data-tab={key}
              aria-selected={scheda.value === key}
              tabIndex={turno.tabIndex(key)}
              class={`nav-voce ${scheda.value === key ? 'attiva' : ''}`}
              onClick={() => {
                scheda.value = key;
                turno.scelta();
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
