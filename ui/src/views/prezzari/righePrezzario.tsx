// The pieces of a price-list row that the installed lists and the project's tab share: the type
// pill and the line under the name.
import { t } from '../../lib/testi';
import type { Prezzario } from '../../lib/tipi';

/** "Personale" for a library, else "Regionale" with a region, else "Nazionale". */
export function TipoPill({ p }: { p: Prezzario }) {
  if (p.editable) return <span class="pill pill-custom">{t('prog.prz.custom')}</span>;
  if (p.regione) return <span class="pill pill-sage">{t('prog.prz.regionale')}</span>;
  return <span class="pill pill-info">{t('prog.prz.nazionale')}</span>;
}

/** The source (or "Libreria personale" for a library without one, else "—") and the region. */
export function secondaRiga(p: Prezzario): string {
  const fonte = p.fonte ? p.fonte : p.editable ? t('prog.prz.libreria') : '—';
  return p.regione ? `${fonte} · ${p.regione}` : fonte;
}
