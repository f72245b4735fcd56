import { useLingua } from '../hooks/useLingua';
import type { Aggiornamento } from '../hooks/useAggiornamento';

/** The notice of a new version, under the header on the right. */
export function UpdateToast({ agg }: { agg: Aggiornamento }) {
  const t = useLingua();
  const offerta = agg.offerta.value;
  const messaggio = agg.messaggio.value;
  if (!offerta && !messaggio) return null;

  if (!offerta) {
    return (
      <div class="update-toast" role="status" data-testid="update-toast">
        <p>{messaggio}</p>
        <div class="update-azioni">
          <button type="button" class="btn btn-sm btn-primary" onClick={agg.nascondi}>
            OK
          </button>
        </div>
      </div>
    );
  }

  const progresso = agg.progresso.value;
  return (
    <div class="update-toast" role="status" data-testid="update-toast">
      <p>
        <strong>{t('agg.uscita', offerta.versione)}</strong>
      </p>
      <p class="update-note">{offerta.note || t('agg.note')}</p>
      {agg.stato.value === 'fermo' && (
        <div class="update-azioni">
          <button type="button" class="btn btn-sm btn-primary" onClick={agg.installa}>
            {t('agg.installa')}
          </button>
          <button type="button" class="btn btn-sm" onClick={agg.nascondi}>
            {t('agg.piuTardi')}
          </button>
        </div>
      )}
      {agg.stato.value === 'scarico' && (
        <p class="update-progresso" data-testid="update-progresso">
          {t('agg.scarico', progresso === null ? '…' : ` — ${progresso}%`)}
        </p>
      )}
      {agg.stato.value === 'pronto' && (
        <>
          <p>{t('agg.pronto')}</p>
          <div class="update-azioni">
            <button type="button" class="btn btn-sm btn-primary" onClick={agg.riavvia}>
              {t('agg.riavvia')}
            </button>
            <button type="button" class="btn btn-sm" onClick={agg.nascondi}>
              {t('agg.dopo')}
            </button>
          </div>
        </>
      )}
    </div>
  );
}
