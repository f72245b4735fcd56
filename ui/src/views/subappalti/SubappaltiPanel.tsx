// The side panel of the subcontracts tab: the project's subcontracts, a new one, the choice of
// the one shown and its deletion.
import { CtxPanel } from '../../components/CtxPanel';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Subappalto } from '../../lib/tipi';
import { trimSpazi } from '../computo/calcoli';
import type { StatoSubappalti } from './useSubappalti';

/** The subcontractor's name in lists and dialogs, or the words for a nameless one. */
export function nomeSubappalto(s: Subappalto, t: (k: string) => string): string {
  return trimSpazi(s.subappaltatore) || t('sub.senzaNome');
}

interface Props {
  projectId: string;
  stato: StatoSubappalti;
}

export function SubappaltiPanel({ projectId, stato: { elenco, selezionato, ricaricaQuadro } }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();

  const nuovo = async () => {
    try {
      const s = await UiApi.createSubappalto(projectId);
      elenco.value = [...elenco.value, s];
      selezionato.value = s.id;
    } catch (e) {
      erroreToast(e);
      return;
    }
    await ricaricaQuadro();
  };

  const elimina = async (s: Subappalto) => {
    const si = await conferma({
      titolo: t('sub.elimina.tit', nomeSubappalto(s, t)),
      testo: t('sub.elimina.testo'),
      etichettaOk: t('sub.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteSubappalto(s.id);
    } catch (e) {
      erroreToast(e);
      return;
    }
    elenco.value = elenco.value.filter((x) => x.id !== s.id);
    selezionato.value = elenco.value[0]?.id ?? '';
    await ricaricaQuadro();
  };

  return (
    <CtxPanel nome="subappalti" titolo={t('scheda.subappalti')} icona="⇉">
      <button type="button" class="btn btn-sm sub-nuovo" onClick={() => void nuovo()}>
        {t('sub.nuovo')}
      </button>
      {elenco.value.length === 0 ? (
        <p class="nota">{t('sub.vuoto')}</p>
      ) : (
        <ul class="ctx-elenco">
          {elenco.value.map((s) => (
            <li key={s.id} class={s.id === selezionato.value ? 'attiva' : ''}>
              <button type="button" class="ctx-voce" onClick={() => (selezionato.value = s.id)}>
                {nomeSubappalto(s, t)}
              </button>
              <button type="button" class="btn-icona" title={t('sub.elimina.ok')} aria-label={t('sub.elimina.ok')} onClick={() => void elimina(s)}>
                ✕
              </button>
            </li>
          ))}
        </ul>
      )}
      <p class="nota">{t('sub.pannello.nota')}</p>
    </CtxPanel>
  );
}
