import { useSignal } from '@preact/signals';
import { useErroreToast } from '../hooks/useErroreToast';
import { useLingua } from '../hooks/useLingua';
import { useToast } from '../hooks/useToast';
import { UiApi } from '../lib/api';
import { Card } from './Card';

/** Creates one more sample project per press, then shows the project list. */
export function PreferenzeEsempioCard({ onProgetti }: { onProgetti: () => void }) {
  const t = useLingua();
  const toast = useToast();
  const errore = useErroreToast();
  const inCorso = useSignal(false);

  async function crea() {
    inCorso.value = true;
    try {
      const progetto = await UiApi.createDemoData();
      toast(t('pref.esempio.creato', progetto.name), 'success');
      onProgetti();
    } catch (messaggio) {
      errore(messaggio);
    } finally {
      inCorso.value = false;
    }
  }

  return (
    <Card titolo={t('pref.esempio.titolo')} id="esempio">
      <p class="nota">{t('pref.esempio.desc')}</p>
      <button type="button" class="btn btn-primary" name="creaEsempio" disabled={inCorso.value} onClick={crea}>
        {inCorso.value ? t('pref.esempio.creazione') : t('pref.esempio.crea')}
      </button>
    </Card>
  );
}
