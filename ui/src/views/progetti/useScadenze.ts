import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { UiApi } from '../../lib/api';
import type { ScadenzaProssima } from '../../lib/tipi';

// Days ahead that make a legal deadline worth showing on the list.
const PREAVVISO_GIORNI = 5;

/**
 * The legal deadlines falling due soon, asked once each time the list is shown. A failure
 * counts as no deadlines, which hides their box.
 */
export function useScadenze() {
  const scadenze = useSignal<ScadenzaProssima[]>([]);
  useCaricamento(() => UiApi.scadenzeProssime(PREAVVISO_GIORNI), {
    applica: (elenco) => {
      if (Array.isArray(elenco)) scadenze.value = elenco;
    },
    errore: false,
  });
  return scadenze;
}
