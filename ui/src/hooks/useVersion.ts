import { signal, type ReadonlySignal } from '@preact/signals';
import { versioneProgramma } from '../lib/guscio';

const versione = signal('');
let chiesta = false;

/** The program's version text, empty until the front has answered (asked once per page). */
export function useVersion(): ReadonlySignal<string> {
  if (!chiesta) {
    chiesta = true;
    versioneProgramma().then(
      (v) => (versione.value = v),
      () => {},
    );
  }
  return versione;
}
