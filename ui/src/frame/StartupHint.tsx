import { useLingua } from '../hooks/useLingua';

interface Props {
  onApriPreferenze: () => void;
  onChiudi: () => void;
}

/** Tells a new user that the project's sections can be chosen in the preferences. */
export function StartupHint({ onApriPreferenze, onChiudi }: Props) {
  const t = useLingua();
  return (
    <div class="startup-hint" role="note">
      <span class="startup-hint-icona" aria-hidden="true">
        i
      </span>
      <p>
        {t('hint.sezioni.pre')}
        <strong>{t('nav.preferenze')}</strong>
        {t('hint.sezioni.post')}
      </p>
      <button type="button" class="btn btn-sm btn-primary" onClick={onApriPreferenze}>
        {t('hint.apriPref')}
      </button>
      <button type="button" class="icona-chiudi" title={t('com.chiudi')} aria-label={t('com.chiudi')} onClick={onChiudi}>
        ✕
      </button>
    </div>
  );
}
