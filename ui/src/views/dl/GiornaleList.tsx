// The works diary of a project: the side panel with today's button and the days, and the editor
// of the chosen day. The diary keeps one day per date, so asking for today's day a second time
// only chooses it again.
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
import type { GiornaleGiorno, Project } from '../../lib/tipi';
import { GiornaleEditor } from './GiornaleEditor';
import './giornale.css';
import { fuocoFermo, mostraRiga } from '../../lib/fuoco';

export function GiornaleList({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const giorni = useSignal<GiornaleGiorno[]>([]);
  const scelto = useSignal<string | null>(null);
  // Today's day asked for while the days are on their way waits for them: their answer, read
  // before that day existed, would otherwise replace the list that shows it.
  const inOrdine = useInSequenza();

  useCaricamento(
    () => inOrdine(() => UiApi.listGiornale(progetto.id)),
    {
      applica: (elenco) => {
        giorni.value = elenco;
        if (!elenco.some((g) => g.id === scelto.value)) scelto.value = elenco[elenco.length - 1]?.id ?? null;
      },
    },
    [progetto.id],
  );

  // Today where the user is: in Italy the UTC date is still yesterday's until one or two o'clock.
  const oggi = async () => {
    const fermo = fuocoFermo();
    try {
      const giorno = await inOrdine(() => UiApi.createGiornaleGiorno(progetto.id, oggiLocale()));
      if (!giorni.value.some((g) => g.id === giorno.id))
        giorni.value = [...giorni.value, giorno].sort((a, b) => a.data.localeCompare(b.data));
      scelto.value = giorno.id;
      mostraRiga('data-giorno', giorno.id, fermo);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (g: GiornaleGiorno) => {
    const si = await conferma({
      titolo: t('gio.elimina.tit', UiFormat.date(g.data)),
      testo: t('gio.elimina.testo'),
      etichettaOk: t('gio.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteGiornaleGiorno(g.id);
      const resto = giorni.value.filter((x) => x.id !== g.id);
      giorni.value = resto;
      if (scelto.value === g.id) scelto.value = resto[resto.length - 1]?.id ?? null;
    } catch (e) {
      erroreToast(e);
    }
  };

  const cambiato = (g: GiornaleGiorno) => {
    giorni.value = giorni.value.map((x) => (x.id === g.id ? g : x));
  };

  const giorno = giorni.value.find((g) => g.id === scelto.value) ?? null;

  return (
    <div class="dl-cert dl-gio">
      {giorno ? (
        <GiornaleEditor key={giorno.id} giorno={giorno} onCambiato={cambiato} />
      ) : (
        <section class="card dl-cert-editor">
          <p class="nota">{t('gio.vuoto')}</p>
        </section>
      )}
      <CtxPanel nome="giornale" titolo={t('gio.panel.tit')} icona="≣">
        <div class="dl-cert-nuovi">
          <button type="button" class="btn btn-sm btn-primary" name="gio-nuovo" onClick={() => void oggi()}>
            {t('gio.nuovo')}
          </button>
        </div>
        {giorni.value.length > 0 && (
          <ul class="dl-cert-elenco">
            {giorni.value.map((g) => (
              <li key={g.id} class={`dl-cert-voce ${g.id === scelto.value ? 'attiva' : ''}`} data-giorno={g.id}>
                <button type="button" class="dl-cert-nome" aria-current={g.id === scelto.value} onClick={() => (scelto.value = g.id)}>
                  {UiFormat.date(g.data)}
                </button>
                <button
                  type="button"
                  class="dl-cert-elimina"
                  title={t('gio.elimina.hint')}
                  aria-label={t('gio.elimina.hint')}
                  onClick={() => void elimina(g)}
                >
                  ✕
                </button>
              </li>
            ))}
          </ul>
        )}
        {giorni.value.length === 0 && <p class="nota">{t('gio.nessuna')}</p>}
        <p class="nota">{t('gio.stampa')}</p>
      </CtxPanel>
    </div>
  );
}
