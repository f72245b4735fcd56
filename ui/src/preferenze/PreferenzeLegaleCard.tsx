import { useMemo } from 'preact/hooks';
import { useLingua } from '../hooks/useLingua';
import { UiFormat } from '../lib/formati';
import { apriIndirizzo } from '../lib/guscio';
import { avvisoProduttore, URL_CONDIZIONI, URL_PRIVACY } from '../lib/legale';
import { leggiAccettazione, VERSIONE_CONDIZIONI } from '../overlays/condizioni';
import { Card } from './Card';

/** Trademarks, the maker's terms and privacy pages, and what the user accepted. */
export function PreferenzeLegaleCard() {
  const t = useLingua();
  // Read once per opening of the view.
  const accettate = useMemo(leggiAccettazione, []);

  return (
    <Card titolo={t('pref.legale.titolo')} id="legale">
      <p class="nota">{t('legale.marchi')}</p>
      <div class="riga-bottoni">
        <button type="button" class="btn btn-sm" onClick={() => apriIndirizzo(URL_CONDIZIONI).catch(() => {})}>
          {t('pref.legale.condizioni')}
        </button>
        <button type="button" class="btn btn-sm" onClick={() => apriIndirizzo(URL_PRIVACY).catch(() => {})}>
          {t('pref.legale.privacy')}
        </button>
      </div>
      <p class="nota" data-testid="legale-stato">
        {accettate
          ? t('pref.legale.accettate', UiFormat.dataLunga(accettate.quando), UiFormat.dataLunga(accettate.versione))
          : t('pref.legale.versione', UiFormat.dataLunga(VERSIONE_CONDIZIONI))}{' '}
        {avvisoProduttore()}
      </p>
    </Card>
  );
}
