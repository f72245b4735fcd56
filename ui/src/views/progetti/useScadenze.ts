import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { ApiProgetti, type ScadenzaProssima } from './api';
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
    ApiProgetti.scadenzeProssime(PREAVVISO_GIORNI).then(
      (elenco) => {
        if (vivo.current && Array.isArray(elenco)) scadenze.value = elenco;
      },
      () => {},
    );
  }, []);
  return scadenze;
}
