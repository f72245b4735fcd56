// The "Ferri e volumi" tab: the project's reinforcement-bar and volume lists in the side panel,
// the chosen one in the editor with its rows and its two totals.
import { useSignal } from '@preact/signals';
import { CtxPanel } from '../../components/CtxPanel';
import type { PropsScheda } from '../../frame/schede';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { FerriLista } from '../../lib/tipi';
import { FerriEditor } from './FerriEditor';
import './ferri.css';

export function FerriTab({ progetto }: PropsScheda) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const liste = useSignal<FerriLista[]>([]);
  const scelta = useSignal<string | null>(null);

  useCaricamento(
    () => UiApi.listFerriListe(progetto.id),
    {
      applica: (l) => {
        liste.value = l;
        if (!l.some((x) => x.id === scelta.value)) scelta.value = l[0]?.id ?? null;
      },
    },
    [progetto.id],
  );

  const nuova = async () => {
    try {
      const lista = await UiApi.createFerriLista(progetto.id, t('ferri.lista.titolo'));
      liste.value = [...liste.value, lista];
      scelta.value = lista.id;
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (lista: FerriLista) => {
    const si = await conferma({
      titolo: t('ferri.elimina.tit', lista.titolo),
      testo: t('ferri.elimina.testo'),
      etichettaOk: t('ferri.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteFerriLista(lista.id);
      liste.value = liste.value.filter((x) => x.id !== lista.id);
      if (scelta.value === lista.id) scelta.value = liste.value[0]?.id ?? null;
    } catch (e) {
      erroreToast(e);
    }
  };

  const rinominata = (lista: FerriLista) => {
    liste.value = liste.value.map((x) => (x.id === lista.id ? lista : x));
  };

  const attiva = liste.value.find((x) => x.id === scelta.value) ?? null;
  return (
    <div class="ferri">
      <section class="card ferri-editor">
        {attiva ? (
          <FerriEditor key={attiva.id} lista={attiva} onRinominata={rinominata} />
        ) : (
          <p class="vuoto-centrato">{t('ferri.editor.vuoto')}</p>
        )}
      </section>
      <CtxPanel nome="ferri" titolo={t('scheda.ferri')} icona="▤" apertoPredef>
        <button type="button" class="btn btn-sm" name="nuovo-computo-ferri" onClick={() => void nuova()}>
          {t('ferri.nuovo')}
        </button>
        {liste.value.length === 0 ? (
          <p class="nota">{t('ferri.vuoto')}</p>
        ) : (
          <ul class="ferri-liste">
            {liste.value.map((l) => (
              <li key={l.id} class={l.id === scelta.value ? 'attiva' : undefined} data-lista={l.id}>
                <button type="button" class="ferri-lista-nome" onClick={() => (scelta.value = l.id)}>
                  {l.titolo}
                </button>
                <button type="button" class="btn-icona" title={t('com.elimina')} onClick={() => void elimina(l)}>
                  ✕
                </button>
              </li>
            ))}
          </ul>
        )}
      </CtxPanel>
    </div>
  );
}
