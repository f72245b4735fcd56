import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { listen } from '../transport';

// The events the program sends today: the native menu's and the update progress.
const EVENTS = [
  'show-about',
  'show-novita',
  'show-preferenze',
  'controlla-aggiornamenti',
  'aggiornamento-avanzamento',
];

const KEEP = 20;

/** Lists the latest events received from the program, newest first. */
export function EventLog() {
  const entries = useSignal<string[]>([]);

  useEffect(() => {
    const stops = EVENTS.map((name) =>
      listen(name, (payload) => {
        entries.value = [`${name} ${JSON.stringify(payload)}`, ...entries.value].slice(0, KEEP);
      }),
    );
    return () => stops.forEach((stop) => stop());
  }, []);

  return (
    <section class="riquadro">
      <h2>Eventi</h2>
      {entries.value.length === 0 ? (
        <p class="vuoto">Nessun evento ricevuto.</p>
      ) : (
        <ul class="eventi" data-testid="eventi">
          {entries.value.map((entry) => (
            <li>{entry}</li>
          ))}
        </ul>
      )}
    </section>
  );
}
