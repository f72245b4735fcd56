import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { UiApi } from '../../lib/api';

export interface RigaRegime {
  chiave: 'anag.rev.tol' | 'anag.rev.previgente' | 'anag.rev.ignoto';
  dal?: string;
}

const IGNOTO: RigaRegime = { chiave: 'anag.rev.ignoto' };

/**
 * Which price-revision rules apply to a procedure started on `avvio`, asked again whenever the
 * date changes. An answer the tab cannot place, or a failed call, reads as not known; a late
 * answer for an older date is dropped.
 */
export function useRegimeRevisione(avvio: string) {
  const riga = useSignal<RigaRegime>(IGNOTO);
  const data = avvio.trim();
  useCaricamento(
    () => UiApi.regimeRevisione(data || null),
    {
      applica: (r) => {
        if (r?.regime === 'tol') riga.value = { chiave: 'anag.rev.tol', dal: String(r.dal) };
        else if (r?.regime === 'previgente') riga.value = { chiave: 'anag.rev.previgente', dal: String(r.dal) };
        else riga.value = IGNOTO;
      },
      errore: () => (riga.value = IGNOTO),
    },
    [data],
  );
  return riga;
}
