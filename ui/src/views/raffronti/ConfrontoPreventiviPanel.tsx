// Bills of the project compared as competing offers: the offers are picked among the bills (in
// the order they are ticked, which is the order of the columns and of the PDF), the comparison
// follows every change of the selection, and the print button writes its PDF.
import { useSignal } from '@preact/signals';
import { Avviso } from '../../components/Avviso';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { salvaFile } from '../../lib/dialoghiFile';
import { OfferteNelQe } from './OfferteNelQe';
import { UiFormat } from '../../lib/formati';
import { nomeFileSicuro } from '../../lib/nomiFile';
import type { Computo, ConfrontoPreventivi, EsitoOfferta, Project } from '../../lib/tipi';

const NON_QUOTATA = '—';

/** An amount in euro; a figure the program could not work out shows the dash. */
function euro(valore: number | null | undefined): string {
  return valore == null ? NON_QUOTATA : UiFormat.eur(valore);
}

export function ConfrontoPreventiviPanel({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const computi = useSignal<Computo[]>([]);
  const selezione = useSignal<string[]>([]);
  const confronto = useSignal<ConfrontoPreventivi | null>(null);
  const occupato = useSignal(false);

  useCaricamento(() => UiApi.listComputi(progetto.id), {
    applica: (elenco) => {
      computi.value = elenco;
      selezione.value = elenco.slice(0, 2).map((c) => c.id);
    },
  }, [progetto.id]);

  // A reply for a selection that has changed since is dropped by the loading hook.
  const ids = selezione.value;
  useCaricamento(
    () => (ids.length < 2 ? Promise.resolve(null) : UiApi.confrontoPreventivi(ids)),
    {
      applica: (valore) => (confronto.value = valore),
      errore: (messaggio) => {
        confronto.value = null;
        erroreToast(messaggio);
      },
    },
    [ids.join('\u0000')],
  );

  const cambia = (id: string, spuntato: boolean) => {
    const senza = selezione.value.filter((x) => x !== id);
    selezione.value = spuntato ? [...senza, id] : senza;
    if (selezione.value.length < 2) confronto.value = null;
  };

  const stampa = async () => {
    const percorso = await salvaFile({
      defaultPath: `${nomeFileSicuro(`${t('conf.tit')} - ${progetto.name}`, 'confronto')}.pdf`,
      filters: [{ name: 'PDF', extensions: ['pdf'] }],
    });
    if (!percorso) return;
    occupato.value = true;
    try {
      await UiApi.exportConfrontoPdf(progetto.id, selezione.value, percorso);
      toast(t('conf.tit'), 'success');
    } catch (messaggio) {
      erroreToast(messaggio);
    } finally {
      occupato.value = false;
    }
  };

  if (computi.value.length < 2)
    return (
      <section class="card confronto-prev">
        <p class="nota">{t('conf.scegli')}</p>
      </section>
    );

  const c = confronto.value;
  return (
    <section class="card confronto-prev">
      <p class="nota">{t('conf.desc')}</p>
      <div class="barra-strumenti confronto-scelta">
        {computi.value.map((computo) => (
          <label key={computo.id} class="confronto-offerta" data-computo={computo.id}>
            <input
              type="checkbox"
              checked={selezione.value.includes(computo.id)}
              onChange={(e) => cambia(computo.id, (e.target as HTMLInputElement).checked)}
            />
            {computo.titolo}
          </label>
        ))}
        <button
          type="button"
          class="btn btn-sm"
          name="stampaConfronto"
          disabled={occupato.value || !c}
          onClick={() => void stampa()}
        >
          {t('conf.stampa')}
        </button>
      </div>
      {c && (
        <OfferteNelQe
          offerte={selezione.value.flatMap((id) => computi.value.filter((x) => x.id === id))}
          onCambiati={(cambiati) =>
            (computi.value = computi.value.map((x) => cambiati.find((y) => y.id === x.id) ?? x))
          }
        />
      )}
      {!c ? <p class="nota">{t('conf.scegli')}</p> : <Confronto confronto={c} />}
    </section>
  );
}

function Confronto({ confronto }: { confronto: ConfrontoPreventivi }) {
  const t = useLingua();
  const migliore: EsitoOfferta | undefined =
    confronto.migliore == null ? undefined : confronto.esiti[confronto.migliore];
  return (
    <>
      {confronto.ciSonoBuchi && <Avviso grado="warn" titolo={t('conf.buchi.tit')} testo={t('conf.buchi.testo')} />}
      <table class="confronto-tabella">
        <thead>
          <tr>
            <th>{t('doc.col.descrizione')}</th>
            <th>{t('doc.col.um')}</th>
            <th class="numero">{t('doc.col.quantita')}</th>
            {confronto.esiti.map((e, j) => (
              <th key={j} class="numero" data-offerta={j}>
                {e.nome}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {confronto.righe.map((r, i) => (
            <tr key={i}>
              <td>
                {r.codice && <span class="confronto-codice">{r.codice}</span>} {r.descrizione}
              </td>
              <td>{r.um}</td>
              <td class="numero">{r.qty == null ? '' : UiFormat.cifra(r.qty, 'quantita')}</td>
              {r.importi.map((importo, j) =>
                importo == null ? (
                  <td key={j} class="numero confronto-manca" data-offerta={j}>
                    {NON_QUOTATA}
                  </td>
                ) : (
                  <td key={j} class={`numero${r.piuBassa === j ? ' confronto-bassa' : ''}`} data-offerta={j}>
                    {UiFormat.eur(importo)}
                  </td>
                ),
              )}
            </tr>
          ))}
        </tbody>
      </table>
      <div class="confronto-totali">
        {confronto.esiti.map((e, j) => (
          <div key={j} class="confronto-esito" data-offerta={j}>
            <div class="confronto-linea">
              <span>
                {t('conf.totale')} — <strong>{e.nome}</strong>
              </span>
              <span class="numero">{euro(e.totale)}</span>
            </div>
            {e.vociMancanti > 0 && (
              <>
                <div class="confronto-linea">
                  <span>{t('conf.mancanti')}</span>
                  <span class="numero">{e.vociMancanti}</span>
                </div>
                <div class="confronto-linea">
                  <span>{t('conf.valoreMancante')}</span>
                  <span class="numero">{euro(e.valoreMancante)}</span>
                </div>
                <div class="confronto-linea confronto-forte">
                  <span>{t('conf.riallineato')}</span>
                  <span class="numero">{euro(e.totaleRiallineato)}</span>
                </div>
              </>
            )}
          </div>
        ))}
        {migliore && (
          <div class="confronto-linea confronto-forte confronto-migliore">
            <span>{t('conf.migliore', migliore.nome)}</span>
            <span class="numero">{euro(migliore.totaleRiallineato)}</span>
          </div>
        )}
      </div>
    </>
  );
}
