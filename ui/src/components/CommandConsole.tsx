import { useSignal } from '@preact/signals';
import { invoke } from '../transport';

type Outcome = { kind: 'ok'; text: string } | { kind: 'err'; text: string } | null;

// Arguments are a JSON object; an empty field means no arguments.
function parseArgs(text: string): object {
  if (text.trim() === '') return {};
  const value: unknown = JSON.parse(text);
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new Error('gli argomenti devono essere un oggetto JSON');
  }
  return value;
}

/** Calls any command by name with JSON arguments and shows its answer or its error. */
export function CommandConsole() {
  const name = useSignal('');
  const args = useSignal('');
  const busy = useSignal(false);
  const outcome = useSignal<Outcome>(null);

  async function run(event: Event) {
    event.preventDefault();
    let parsed: object;
    try {
      parsed = parseArgs(args.value);
    } catch (e) {
      outcome.value = { kind: 'err', text: `argomenti non validi: ${(e as Error).message}` };
      return;
    }
    busy.value = true;
    try {
      const result = await invoke(name.value.trim(), parsed);
      outcome.value = { kind: 'ok', text: JSON.stringify(result, null, 2) ?? 'undefined' };
    } catch (message) {
      outcome.value = { kind: 'err', text: String(message) };
    } finally {
      busy.value = false;
    }
  }

  const result = outcome.value;
  return (
    <section class="riquadro">
      <h2>Comandi</h2>
      <form onSubmit={run}>
        <label>
          Comando
          <input
            name="comando"
            value={name}
            onInput={(e) => (name.value = e.currentTarget.value)}
            autocomplete="off"
            spellcheck={false}
            required
          />
        </label>
        <label>
          Argomenti (JSON)
          <textarea
            name="argomenti"
            rows={4}
            value={args}
            onInput={(e) => (args.value = e.currentTarget.value)}
            spellcheck={false}
            placeholder="{}"
          />
        </label>
        <button type="submit" disabled={busy}>
          Esegui
        </button>
      </form>
      {result && (
        <output class={`risposta ${result.kind}`}>
          <span>{result.kind === 'ok' ? 'Risposta:' : 'Errore:'}</span>
          <pre>{result.text}</pre>
        </output>
      )}
    </section>
  );
}
