// The letterhead of the Word documents: a switch and a few lines of text, kept by the program.
// Loaded when the preferences open (off and empty when that fails, without a message); changes
// stay in the card until "Salva intestazione".
import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { useLingua } from '../hooks/useLingua';
import { useToast } from '../hooks/useToast';
import { UiApi } from '../lib/api';
import { Card } from './Card';

export function PreferenzeStampaCard() {
  const t = useLingua();
  const toast = useToast();
  const attiva = useSignal(false);
  const testo = useSignal('');
  const inCorso = useSignal(false);

  useEffect(() => {
    let vivo = true;
    UiApi.getPrintHeader().then(
      (h) => {
        if (!vivo) return;
        attiva.value = h.enabled === true;
        testo.value = typeof h.text === 'string' ? h.text : '';
      },
      () => {},
    );
    return () => {
      vivo = false;
    };
  }, []);

  async function salva() {
    inCorso.value = true;
    try {
      await UiApi.setPrintHeader(attiva.value, testo.value);
      toast(t('pref.stampa.salvata'), 'success');
    } catch (messaggio) {
      toast(String(messaggio), 'error');
    } finally {
      inCorso.value = false;
    }
  }

  return (
    <Card titolo={t('pref.stampa.titolo')} id="stampa">
      <p class="nota">{t('pref.stampa.desc')}</p>
      <label class="spunta">
        <input
          type="checkbox"
          name="stampaAttiva"
          checked={attiva.value}
          onChange={(e) => (attiva.value = e.currentTarget.checked)}
        />
        <span>{t('pref.stampa.attiva')}</span>
      </label>
      <textarea
        class="pref-stampa-testo"
        name="stampaTesto"
        rows={4}
        placeholder={t('pref.stampa.ph')}
        value={testo.value}
        onInput={(e) => (testo.value = e.currentTarget.value)}
      />
      <div class="riga-bottoni">
        <button type="button" class="btn btn-primary" name="salvaStampa" disabled={inCorso.value} onClick={salva}>
          {t('pref.stampa.salva')}
        </button>
      </div>
    </Card>
  );
}
