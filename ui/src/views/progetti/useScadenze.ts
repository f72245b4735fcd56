import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { UiApi } from '../../lib/api';
import type { ScadenzaProssima } from '../../lib/tipi';
import { useVivo } from './useVivo';

// Days ahead that make a legal deadline worth showing on the list.
const PREAVVISO_GIORNI = 5;

/**
 * The legal deadlines falling due soon, asked once each time the list is shown. A failure
 * counts as no deadlines, which hides their box.
 */
export function useScadenze() {
  const scadenze = useSignal<ScadenzaProssima[]>([]);
  const vivo = useVivo();
  useEffect(() => {
    UiApi.scadenzeProssime(PREAVVISO_GIORNI).then(
      (elenco) => {
        if (vivo.current && Array.isArray(elenco)) scadenze.value = elenco;
      },
      () => {},
    );
  }, []);
  return scadenze;
}
