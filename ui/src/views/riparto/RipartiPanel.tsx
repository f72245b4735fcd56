// The side panel of the cost-sharing tab: the project's riparti, a new one, the choice of the
// one shown and its deletion.
import { CtxPanel } from '../../components/CtxPanel';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Riparto } from '../../lib/tipi';
import type { StatoRiparto } from './useRiparto';

interface Props {
  projectId: string;
  stato: StatoRiparto;
}

/** The riparto's name in lists and dialogs: its trimmed title, or the words for an untitled one. */
export function etichettaRiparto(r: Riparto, t: (k: string) => string): string {
  return r.titolo.trim() || t('rip.senzaNome');
}

export function RipartiPanel({ projectId, stato: { riparti, selezionato } }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();

  const nuovo = async () => {
    try {
      const r = await UiApi.createRiparto(projectId);
      riparti.value = [...riparti.value, r];
      selezionato.value = r.id;
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (r: Riparto) => {
    const si = await conferma({
      titolo: t('rip.elimina.tit', etichettaRiparto(r, t)),
      testo: t('rip.elimina.testo'),
      etichettaOk: t('com.elimina'),
    });
    if (!si) return;
    try {
      await UiApi.deleteRiparto(r.id);
    } catch (e) {
      erroreToast(e);
      return;
    }
    riparti.value = riparti.value.filter((x) => x.id !== r.id);
    selezionato.value = riparti.value[0]?.id ?? '';
  };

  return (
    <CtxPanel nome="riparto" titolo={t('scheda.riparto')} icona="⅗">
      <button type="button" class="btn btn-sm" onClick={() => void nuovo()}>
        {t('rip.spese.nuova')}
      </button>
      {riparti.value.length === 0 ? (
        <p class="nota">{t('rip.spese.vuoto')}</p>
      ) : (
        <ul class="ctx-elenco">
          {riparti.value.map((r) => (
            <li key={r.id} class={r.id === selezionato.value ? 'attiva' : ''}>
              <button type="button" class="ctx-voce" onClick={() => (selezionato.value = r.id)}>
                {etichettaRiparto(r, t)}
              </button>
              <button type="button" class="btn-icona" title={t('com.elimina')} aria-label={t('com.elimina')} onClick={() => void elimina(r)}>
                ✕
              </button>
            </li>
          ))}
        </ul>
      )}
      <p class="nota">{t('rip.pannello.nota')}</p>
    </CtxPanel>
  );
}
