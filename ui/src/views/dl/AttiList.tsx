// The acts of one side of a project: the side panel with the create button and the list, and
// the editor of the chosen act. The works director sees every kind but the RUP's, the RUP only
// its own; a new act is appended and chosen.
import { useSignal } from '@preact/signals';
import { CtxPanel } from '../../components/CtxPanel';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { DlAtto, Project } from '../../lib/tipi';
import { AttoEditor } from './AttoEditor';
import { TIPO_NUOVO, chiaveTitolo, latoDi, type LatoAtti } from './atti';
import { fuocoFermo, mostraRiga } from '../../lib/fuoco';

const TESTI: Record<LatoAtti, { pannello: string; nuovo: string; vuoto: string }> = {
  dl: { pannello: 'dl.panel.tit', nuovo: 'dl.nuovo', vuoto: 'dl.vuoto' },
  rup: { pannello: 'rup.panel.tit', nuovo: 'rup.nuovo', vuoto: 'rup.vuoto' },
};

export function AttiList({ progetto, lato }: { progetto: Project; lato: LatoAtti }) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const elenco = useSignal<DlAtto[]>([]);
  const scelto = useSignal<string | null>(null);
  // An act made while the acts are on their way waits for them: their answer, read before the
  // new act existed, would otherwise replace the list that shows it.
  const inOrdine = useInSequenza();

  useCaricamento(
    () => inOrdine(() => UiApi.listDlAtti(progetto.id)),
    {
      applica: (atti) => {
        const miei = atti.filter((a) => latoDi(a.tipo) === lato);
        elenco.value = miei;
        if (!miei.some((a) => a.id === scelto.value)) scelto.value = miei[0]?.id ?? null;
      },
    },
    [progetto.id, lato],
  );

  const nome = (a: DlAtto) => a.oggetto.trim() || t(chiaveTitolo(a.tipo));

  const crea = async () => {
    const fermo = fuocoFermo();
    try {
      const nuovo = await inOrdine(() => UiApi.createDlAtto(progetto.id, TIPO_NUOVO[lato]));
      elenco.value = [...elenco.value, nuovo];
      scelto.value = nuovo.id;
      mostraRiga('data-atto', nuovo.id, fermo);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (a: DlAtto) => {
    const si = await conferma({
      titolo: t('dl.elimina.tit', nome(a)),
      testo: t('dl.elimina.testo'),
      etichettaOk: t('dl.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteDlAtto(a.id);
      const resto = elenco.value.filter((x) => x.id !== a.id);
      elenco.value = resto;
      if (scelto.value === a.id) scelto.value = resto[0]?.id ?? null;
    } catch (e) {
      erroreToast(e);
    }
  };

  const cambiato = (a: DlAtto) => {
    elenco.value = elenco.value.map((x) => (x.id === a.id ? a : x));
  };

  const atto = elenco.value.find((a) => a.id === scelto.value) ?? null;

  return (
    <div class="dl-cert dl-atti" data-lato={lato}>
      {atto ? (
        <AttoEditor key={atto.id} atto={atto} lato={lato} onCambiato={cambiato} />
      ) : (
        <section class="card dl-cert-editor">
          <p class="nota">{t(TESTI[lato].vuoto)}</p>
        </section>
      )}
      <CtxPanel nome={lato} titolo={t(TESTI[lato].pannello)} apertoPredef>
        <div class="dl-cert-nuovi">
          <button type="button" class="btn btn-sm btn-primary" onClick={() => void crea()}>
            {t(TESTI[lato].nuovo)}
          </button>
        </div>
        {elenco.value.length === 0 ? (
          <p class="nota dl-cert-nessuno">{t('dl.nessuno')}</p>
        ) : (
          <ul class="dl-cert-elenco">
            {elenco.value.map((a) => (
              <li key={a.id} class={`dl-cert-voce ${a.id === scelto.value ? 'attiva' : ''}`}>
                <button
                  type="button"
                  class="dl-cert-nome"
                  aria-current={a.id === scelto.value}
                  onClick={() => (scelto.value = a.id)}
                >
                  {nome(a)}
                </button>
                <button
                  type="button"
                  class="dl-cert-elimina"
                  title={t('dl.elimina.ok')}
                  aria-label={t('dl.elimina.ok')}
                  onClick={() => void elimina(a)}
                >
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
