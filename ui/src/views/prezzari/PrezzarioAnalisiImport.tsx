// The analyses of one price list, on its row of the price-list table: import them from a CSV file
// or remove them all. The table reloads after either.
import { useSignal } from '@preact/signals';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { apriFile } from '../../lib/dialoghiFile';
import { UiFormat } from '../../lib/formati';
import type { ElencoAnalisi, Prezzario } from '../../lib/tipi';
import { tPluraleScritto } from '../../lib/testi';

interface Props {
  prezzario: Prezzario;
  /** The list's group of analyses; absent when it has none. */
  elenco: ElencoAnalisi | undefined;
  onCambiato: () => void;
}

export function PrezzarioAnalisiImport({ prezzario, elenco, onCambiato }: Props) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const inCorso = useSignal(false);
  const conteggio = elenco?.analisi ?? 0;

  async function importa() {
    const percorso = await apriFile({ filters: [{ name: t('prz.analisi.filtro'), extensions: ['csv', 'txt'] }] });
    if (typeof percorso !== 'string') return;
    inCorso.value = true;
    try {
      const esito = await UiApi.importAnalisiPrezzario(prezzario.id, percorso);
      toast(tPluraleScritto('prz.analisi.fatto', esito.analisi, UiFormat.num(esito.analisi, 0)) +
          tPluraleScritto('prz.analisi.componenti', esito.componenti, UiFormat.num(esito.componenti, 0)), 'success');
      if (esito.avvisi.length > 0) toast(esito.avvisi.join(' '), 'error');
      onCambiato();
    } catch (e) {
      erroreToast(e);
    } finally {
      inCorso.value = false;
    }
  }

  async function togli() {
    const si = await conferma({
      titolo: tPluraleScritto('ana.togli.tit', conteggio, UiFormat.num(conteggio, 0), prezzario.nome),
      testo: [
        tPluraleScritto('ana.togli.testo', conteggio, UiFormat.num(conteggio, 0), prezzario.nome),
        tPluraleScritto('ana.togli.restano', prezzario.vociCount, UiFormat.num(prezzario.vociCount, 0)),
      ].join(' '),
      etichettaOk: t('ana.togli.ok'),
    });
    if (!si) return;
    try {
      const tolte = await UiApi.eliminaAnalisiPrezzario(prezzario.id);
      toast(tPluraleScritto('ana.togli.fatto', tolte, UiFormat.num(tolte, 0)), 'success');
      onCambiato();
    } catch (e) {
      erroreToast(e);
    }
  }

  return (
    <>
      <button
        type="button"
        class="btn btn-sm"
        name="importa-analisi"
        title={t('prz.analisi.tit')}
        disabled={inCorso.value}
        onClick={() => void importa()}
      >
        {inCorso.value ? t('home.caricamento') : t('prz.analisi')}
      </button>
      {conteggio > 0 && (
        <button
          type="button"
          class="btn btn-sm"
          name="togli-analisi"
          title={t('prz.analisi.togli.tit')}
          onClick={() => void togli()}
        >
          {t('prz.analisi.togli')}
        </button>
      )}
    </>
  );
}
