// The closing certificates of a project: the side panel with the create buttons and the list,
// and the editor of the chosen certificate. A new certificate is appended and chosen; the
// program's order (by kind, then creation) returns at the next load. The create buttons wait for
// the list: a list answered after a creation would drop the new certificate from sight.
import { useSignal } from '@preact/signals';
import { CtxPanel } from '../../components/CtxPanel';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { Certificato, Project } from '../../lib/tipi';
import { CertificatoEditor } from './CertificatoEditor';
import { TIPI_CERTIFICATO, titoloCertificato } from './certificati';

export function CertificatiList({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const elenco = useSignal<Certificato[]>([]);
  const scelto = useSignal<string | null>(null);
  const letto = useSignal(false);

  useCaricamento(
    () => UiApi.listCertificati(progetto.id),
    {
      applica: (certificati) => {
        elenco.value = certificati;
        if (!certificati.some((c) => c.id === scelto.value)) scelto.value = certificati[0]?.id ?? null;
      },
      infine: () => (letto.value = true),
    },
    [progetto.id],
  );

  const crea = async (tipo: string) => {
    try {
      const nuovo = await UiApi.createCertificato(progetto.id, tipo);
      elenco.value = [...elenco.value, nuovo];
      scelto.value = nuovo.id;
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (c: Certificato) => {
    const si = await conferma({
      titolo: t('cert.elimina.tit', t(titoloCertificato(c.tipo)).toLowerCase()),
      testo: t('cert.elimina.testo'),
      etichettaOk: t('cert.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteCertificato(c.id);
      const resto = elenco.value.filter((x) => x.id !== c.id);
      elenco.value = resto;
      if (scelto.value === c.id) scelto.value = resto[0]?.id ?? null;
    } catch (e) {
      erroreToast(e);
    }
  };

  const cambiato = (c: Certificato) => {
    elenco.value = elenco.value.map((x) => (x.id === c.id ? c : x));
  };

  const certificato = elenco.value.find((c) => c.id === scelto.value) ?? null;
  const bottone = (k: (typeof TIPI_CERTIFICATO)[number], primario = false) => (
    <button
      key={k.tipo}
      type="button"
      class={`btn btn-sm ${primario ? 'btn-primary' : ''}`}
      data-tipo={k.tipo}
      disabled={!letto.value}
      onClick={() => void crea(k.tipo)}
    >
      {t(k.nuovo)}
    </button>
  );

  return (
    <div class="dl-cert">
      {certificato ? (
        <CertificatoEditor key={certificato.id} certificato={certificato} onCambiato={cambiato} />
      ) : (
        <section class="card dl-cert-editor">
          <p class="nota">{t('cert.vuoto')}</p>
        </section>
      )}
      <CtxPanel nome="certificati" titolo={t('cert.pannello')} apertoPredef>
        <div class="dl-cert-nuovi">
          {bottone(TIPI_CERTIFICATO[0], true)}
          {bottone(TIPI_CERTIFICATO[1])}
          <div class="dl-cert-gruppo">{t('cert.gruppo.consistenza')}</div>
          {TIPI_CERTIFICATO.slice(2).map((k) => bottone(k))}
        </div>
        {elenco.value.length === 0 ? (
          <p class="nota dl-cert-nessuno">{t('cert.nessuno')}</p>
        ) : (
          <ul class="dl-cert-elenco">
            {elenco.value.map((c) => (
              <li key={c.id} class={`dl-cert-voce ${c.id === scelto.value ? 'attiva' : ''}`}>
                <button type="button" class="dl-cert-nome" aria-current={c.id === scelto.value} onClick={() => (scelto.value = c.id)}>
                  {t(titoloCertificato(c.tipo))}
                  {c.data ? ` · ${UiFormat.date(c.data)}` : ''}
                </button>
                <button
                  type="button"
                  class="dl-cert-elimina"
                  title={t('cert.elimina.hint')}
                  aria-label={t('cert.elimina.hint')}
                  onClick={() => void elimina(c)}
                >
                  ✕
                </button>
              </li>
            ))}
          </ul>
        )}
        <p class="nota">{t('computo.stampaNota')}</p>
      </CtxPanel>
    </div>
  );
}
