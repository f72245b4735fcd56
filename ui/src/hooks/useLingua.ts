import { useReducer } from 'preact/hooks';
import { nomeEvento } from '../lib/eventi';
import { t } from '../lib/testi';
import { useWindowEvent } from './useWindowEvent';

/** Redraws the component when the interface language changes; returns `t`. */
export function useLingua(): typeof t {
  const [, ridisegna] = useReducer((n: number) => n + 1, 0);
  useWindowEvent(nomeEvento('lingua'), () => ridisegna(undefined));
  return t;
}
