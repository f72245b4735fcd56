// The preferences page: one scrolling column of cards, each saving its changes at once. The
// cards of later parts of the program show their title until those parts arrive.
import { ErrorBoundary } from '../components/ErrorBoundary';
import { useLingua } from '../hooks/useLingua';
import { useVersion } from '../hooks/useVersion';
import { Card } from './Card';
import { PreferenzeCopieCard } from './PreferenzeCopieCard';
import { PreferenzeEsempioCard } from './PreferenzeEsempioCard';
import { PreferenzeImpresaCard } from './PreferenzeImpresaCard';
import { PreferenzeIndiciCard } from './PreferenzeIndiciCard';
import { PreferenzeLegaleCard } from './PreferenzeLegaleCard';
import { PreferenzeLinguaCard } from './PreferenzeLinguaCard';
import { PreferenzeSezioniCard } from './PreferenzeSezioniCard';
import { PreferenzeStampaCard } from './PreferenzeStampaCard';
import { PreferenzeTolCard } from './PreferenzeTolCard';

interface Props {
  onChiudi: () => void;
  onProgetti: () => void;
}

const CARTE_IN_ARRIVO = ['indici', 'tol', 'copie', 'stampa', 'impresa'] as const;

export function PreferenzeView({ onChiudi, onProgetti }: Props) {
  const t = useLingua();
  const versione = useVersion();
  return (
    <div class="preferenze">
      <div class="barra-strumenti">
        <button type="button" class="btn btn-ghost btn-sm" onClick={onChiudi}>
          ← {t('com.chiudi')}
        </button>
      </div>
      <div class="vista-testa">
        <div>
          <h2 class="vista-titolo">{t('pref.titolo')}</h2>
          <p class="vista-sottotitolo">{t('pref.sottotitolo')}</p>
        </div>
        <button type="button" class="btn btn-primary" name="chiudiPreferenze" onClick={onChiudi}>
          {t('com.chiudi')}
        </button>
      </div>
      <ErrorBoundary>
        <PreferenzeLinguaCard />
        <PreferenzeSezioniCard />
        {CARTE_IN_ARRIVO.map((id) =>
          id === 'stampa' ? (
            <PreferenzeStampaCard key={id} />
          ) : id === 'indici' ? (
            <PreferenzeIndiciCard key={id} />
          ) : id === 'tol' ? (
            <PreferenzeTolCard key={id} />
          ) : id === 'impresa' ? (
            <PreferenzeImpresaCard key={id} />
          ) : id === 'copie' ? (
            <PreferenzeCopieCard key={id} />
          ) : (
            <Card key={id} id={id} titolo={t(`pref.${id}.titolo`)} />
          ),
        )}
        <PreferenzeEsempioCard onProgetti={onProgetti} />
        <PreferenzeLegaleCard />
      </ErrorBoundary>
      <p class="pref-piede">Tarvomelin{versione.value ? ` v${versione.value}` : ''}</p>
    </div>
  );
}
