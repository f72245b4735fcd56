// The weekly lists of a project: the side panel with the weeks and the button for the current
// one, and the editor of the chosen week. The latest week is chosen when the list arrives.
import { useSignal } from '@preact/signals';
import { CtxPanel } from '../../components/CtxPanel';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { oggiLocale } from '../../lib/oggi';
import type { ListaSettimanale, Project } from '../../lib/tipi';
import { SettimanaEditor } from './SettimanaEditor';
import { lunediDi } from './settimanali';
import { fuocoFermo, mostraRiga } from '../../lib/fuoco';

const perData = (a: ListaSettimanale, b: ListaSettimanale) =>
  a.dataInizio < b.dataInizio ? -1 : a.dataInizio > b.dataInizio ? 1 : 0;

export function ListeSettimanaliList({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const elenco = useSignal<ListaSettimanale[]>([]);
  const scelta = useSignal<string | null>(null);
  // A week made while the weeks are on their way waits for them: their answer, read before the
  // new week existed, would otherwise replace the list that shows it.
  const inOrdine = useInSequenza();

  useCaricamento(
    () => inOrdine(() => UiApi.listListeSettimanali(progetto.id)),
    {
      applica: (liste) => {
        elenco.value = liste;
        if (!liste.some((l) => l.id === scelta.value)) scelta.value = liste.at(-1)?.id ?? null;
      },
    },
    [progetto.id],
  );

  const nuova = async () => {
    const fermo = fuocoFermo();
    try {
      const lista = await inOrdine(() => UiApi.createListaSettimanale(progetto.id, lunediDi(oggiLocale())));
      if (!elenco.value.some((l) => l.id === lista.id)) elenco.value = [...elenco.value, lista].sort(perData);
      scelta.value = lista.id;
      mostraRiga('data-settimana', lista.id, fermo);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (l: ListaSettimanale) => {
    const si = await conferma({
      titolo: t('sett.elimina.tit', UiFormat.date(l.dataInizio)),
      testo: t('sett.elimina.testo'),
      etichettaOk: t('sett.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteListaSettimanale(l.id);
      const resto = elenco.value.filter((x) => x.id !== l.id);
      elenco.value = resto;
      if (scelta.value === l.id) scelta.value = resto.at(-1)?.id ?? null;
    } catch (e) {
      erroreToast(e);
    }
  };

  const cambiata = (l: ListaSettimanale) => {
    elenco.value = elenco.value.map((x) => (x.id === l.id ? l : x));
  };

  const lista = elenco.value.find((l) => l.id === scelta.value) ?? null;
  return (
    <div class="dl-cert sett">
      {lista ? (
        <SettimanaEditor key={lista.id} lista={lista} onCambiata={cambiata} />
      ) : (
        <section class="card sett-editor">
          <p class="nota">{t('sett.vuoto')}</p>
        </section>
      )}
      <CtxPanel nome="settimanali" titolo={t('sett.panel.tit')}>
        <div class="dl-cert-nuovi">
          <button type="button" class="btn btn-sm btn-primary" name="nuova-settimana" onClick={() => void nuova()}>
            {t('sett.nuova')}
          </button>
        </div>
        {elenco.value.length === 0 ? (
          <p class="nota">{t('sett.nessuna')}</p>
        ) : (
          <ul class="dl-cert-elenco">
            {elenco.value.map((l) => (
              <li key={l.id} class={`dl-cert-voce ${l.id === scelta.value ? 'attiva' : ''}`} data-lista={l.id}>
                <button type="button" class="dl-cert-nome" aria-current={l.id === scelta.value} onClick={() => (scelta.value = l.id)}>
                  {t('sett.dal', UiFormat.date(l.dataInizio))}
                </button>
                <button
                  type="button"
                  class="dl-cert-elimina"
                  title={t('sett.elimina.hint')}
                  aria-label={t('sett.elimina.hint')}
                  onClick={() => void elimina(l)}
                >
                  ✕
                </button>
              </li>
            ))}
          </ul>
        )}
        <p class="nota">{t('sett.stampa')}</p>
      </CtxPanel>
    </div>
  );
}
