import { useLingua } from '../../hooks/useLingua';
import { tPlurale } from '../../lib/testi';
import type { Project } from '../../lib/tipi';
import { riepilogo } from './filtro';

/** Counts of every loaded project, whatever the filter and the search show. */
export function BarraStato({ progetti }: { progetti: readonly Project[] }) {
  const t = useLingua();
  const r = riepilogo(progetti);
  return (
    <div class="prj-stato" data-testid="barra-stato">
      <span data-conteggio>{tPlurale('home.conteggio', r.totale)}</span>
      <span data-riepilogo>{t('home.riepilogo', r.inCorso, r.inBozza)}</span>
    </div>
  );
}
