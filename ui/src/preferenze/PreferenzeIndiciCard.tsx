// The search tables of the price lists: how many lists have one, and a rebuild of them all.
// A failed reading leaves the count hidden without a message.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../hooks/useCaricamento';
import { useErroreToast } from '../hooks/useErroreToast';
import { useLingua } from '../hooks/useLingua';
import { useToast } from '../hooks/useToast';
import { UiApi } from '../lib/api';
import { scriviConteggio, tPlurale } from '../lib/testi';
import type { StatoIndici } from '../lib/tipi';
import { Card } from './Card';

export function PreferenzeIndiciCard() {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const stato = useSignal<StatoIndici | null>(null);
  const inCorso = useSignal(false);

  useCaricamento(() => UiApi.indiciPrezzariStato(), { applica: (s) => (stato.value = s), errore: false });

  async function ricostruisci() {
    inCorso.value = true;
    try {
      stato.value = await UiApi.indiciPrezzariRicostruisci();
      toast(t('pref.indici.fatto'), 'success');
    } catch (messaggio) {
      erroreToast(messaggio);
    } finally {
      inCorso.value = false;
    }
  }

  const s = stato.value;
  return (
    <Card titolo={t('pref.indici.titolo')} id="indici">
      <p class="nota">{t('pref.indici.desc')}</p>
      <div class="riga-bottoni pref-indici-riga">
        <button type="button" class="btn" name="ricostruisciIndici" disabled={inCorso.value} onClick={() => void ricostruisci()}>
          {inCorso.value ? t('pref.indici.lavoro') : t('pref.indici.rifai')}
        </button>
        {s && (
          <span class={s.prezzari === s.conIndice ? 'nota' : 'pref-indici-conta'} data-testid="conteggio-indici">
            {tPlurale('pref.indici.conteggio', s.prezzari, scriviConteggio(s.conIndice))}
          </span>
        )}
      </div>
      <p class="nota">{t('pref.indici.quanto')}</p>
    </Card>
  );
}
