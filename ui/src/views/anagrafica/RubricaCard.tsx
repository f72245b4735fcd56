import { useLingua } from '../../hooks/useLingua';
import type { RubricaAnagrafica } from '../../lib/tipi';

interface Props {
  voce: RubricaAnagrafica;
  onApplica: () => void;
  onRimuovi: () => void;
}

/** One address-book entry: a click applies it, the cross removes it. */
export function RubricaCard({ voce, onApplica, onRimuovi }: Props) {
  const t = useLingua();
  const dettagli = [voce.ente, voce.rup, voce.tecnico].filter((x): x is string => Boolean(x && x.trim()));
  return (
    <div
      class="rub-card"
      role="button"
      tabIndex={0}
      data-voce={voce.id}
      title={t('anag.rub.applica')}
      onClick={onApplica}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          onApplica();
        }
      }}
    >
      <div class="rub-testi">
        <strong class="rub-label">{voce.label}</strong>
        <span class="rub-dettagli">{dettagli.length > 0 ? dettagli.join(' · ') : '—'}</span>
      </div>
      <button
        type="button"
        class="icona-chiudi rub-rimuovi"
        title={t('anag.rub.rimuovi')}
        aria-label={t('anag.rub.rimuovi')}
        onClick={(e) => {
          e.stopPropagation();
          onRimuovi();
        }}
      >
        ✕
      </button>
    </div>
  );
}
