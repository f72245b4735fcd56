import { useSignal, type ReadonlySignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { UiApi } from '../lib/api';
import { contaAggiornamenti } from '../lib/catalogo';
import { nomeEvento } from '../lib/eventi';
import type { CatEdizioneVista } from '../lib/tipi';
import { useWindowEvent } from './useWindowEvent';

/**
 * The number of price lists with something new to download: from the catalogue fetched at
 * start, then from every catalogue the price-list view fetches ("tarvomelin:catalogo").
 */
export function useConteggioCatalogo(): ReadonlySignal<number> {
  const conteggio = useSignal(0);
  useEffect(() => {
    UiApi.catalogoPrezzari(false).then(
      (catalogo) => (conteggio.value = contaAggiornamenti(catalogo?.aggiornamenti)),
      () => {},
    );
  }, []);
  useWindowEvent<CustomEvent<CatEdizioneVista[]>>(nomeEvento('catalogo'), (e) => {
    conteggio.value = contaAggiornamenti(e.detail);
  });
  return conteggio;
}
