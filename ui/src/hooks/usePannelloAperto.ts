import { useSignal, type Signal } from '@preact/signals';
import { useMemo } from 'preact/hooks';
import { leggi, scrivi } from '../lib/archivio';

/** The open state of a side panel, kept under "tm.panel." and its name as "1" or "0". */
export function usePannelloAperto(nome: string, predefinito: boolean): [Signal<boolean>, (aperto: boolean) => void] {
  const chiave = `tm.panel.${nome}`;
  const iniziale = useMemo(() => {
    const v = leggi(chiave);
    return v === '1' ? true : v === '0' ? false : predefinito;
  }, []);
  const aperto = useSignal(iniziale);
  const imposta = (valore: boolean) => {
    aperto.value = valore;
    scrivi(chiave, valore ? '1' : '0');
  };
  return [aperto, imposta];
}
