// The terms of use a user accepts before working. It cannot be dismissed: no close button,
// no Escape, no click outside.
import { useSignal } from '@preact/signals';
import { useLingua } from '../hooks/useLingua';
import { UiFormat } from '../lib/formati';
import { apriIndirizzo } from '../lib/guscio';
import { avvisoProduttore, URL_CONDIZIONI, URL_PRIVACY } from '../lib/legale';
import { isDesktop } from '../transport';
import { accettaCondizioni, VERSIONE_CONDIZIONI } from './condizioni';

export function TermsOverlay({ onAccettate }: { onAccettate: () => void }) {
  const t = useLingua();
  const occupato = useSignal(false);
  const nonChiude = useSignal(false);

  function accetta() {
    accettaCondizioni();
    onAccettate();
  }

  async function rifiuta() {
    occupato.value = true;
    try {
      const { chiudiFinestra } = await import('./controlliFinestra');
      await chiudiFinestra();
    } catch {
      nonChiude.value = true;
    } finally {
      occupato.value = false;
    }
  }

  return (
    <div class="termini-sfondo">
      <div class="termini" role="dialog" aria-modal="true" aria-labelledby="termini-titolo" data-testid="termini">
        <h2 id="termini-titolo">{t('benv.titolo')}</h2>
        <p>
          {t('benv.locale.pre')}
          <strong>{t('benv.locale.forte')}</strong>
          {t('benv.locale.post')}
        </p>
        <p>{t('benv.rete')}</p>
        <p>
          {t('benv.accetti.pre')}
          <strong>{t('benv.condizioni')}</strong>
          {t('benv.accetti.mid', UiFormat.dataLunga(VERSIONE_CONDIZIONI))}
          <strong>{t('benv.privacy')}</strong>
          {t('benv.accetti.post')}
        </p>
        <div class="termini-link">
          <button type="button" class="btn btn-sm" onClick={() => apriIndirizzo(URL_CONDIZIONI).catch(() => {})}>
            {t('benv.leggiCondizioni')}
          </button>
          <button type="button" class="btn btn-sm" onClick={() => apriIndirizzo(URL_PRIVACY).catch(() => {})}>
            {t('benv.leggiPrivacy')}
          </button>
        </div>
        <p class="nota">
          {t('legale.marchi')} {avvisoProduttore()}
        </p>
        {nonChiude.value &&
          (isDesktop() ? (
            <p class="nota" data-testid="non-chiude">
              {t('benv.nonChiude.pre')} <strong>{t('benv.nonChiude.menu')}</strong>
              {t('benv.nonChiude.post')}
            </p>
          ) : (
            // The browser has no program menu: the page is closed as a tab, the program where it runs.
            <p class="nota" data-testid="non-chiude">
              {t('benv.nonChiude.browser')}
            </p>
          ))}
        <div class="termini-piede">
          <button type="button" class="btn" disabled={occupato.value} onClick={rifiuta}>
            {t('benv.rifiuto')}
          </button>
          <button type="button" class="btn btn-primary" disabled={occupato.value} onClick={accetta}>
            {t('benv.accetto')}
          </button>
        </div>
      </div>
    </div>
  );
}
