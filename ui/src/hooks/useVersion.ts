import { useSignal, type ReadonlySignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { shell } from '../transport';

/** The program's version text, empty until the front has answered. */
export function useVersion(): ReadonlySignal<string> {
  const version = useSignal('');
  useEffect(() => {
    shell('version').then(
      (v) => (version.value = String(v)),
      (message: unknown) => console.warn(`versione non disponibile: ${String(message)}`),
    );
  }, []);
  return version;
}
