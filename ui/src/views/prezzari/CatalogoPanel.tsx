// The catalogue box atop the price-list view: which lists of the online catalogue are new or
// have newer editions, and their downloads through the page's queue (stores/codaPrezzari).
import { useComputed, useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { useBackendEvent } from '../../hooks/useBackendEvent';
import { useLatest } from '../../hooks/useLatest';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { useWindowEvent } from '../../hooks/useWindowEvent';
import { catalogoRaggruppato, piuVecchiaDellInstallata } from '../../lib/catalogo';
import { nomeEvento } from '../../lib/eventi';
import { UiFormat } from '../../lib/formati';
import { t, tPlurale } from '../../lib/testi';
import type { AvanzamentoDownload, CatalogoVista, CatEdizioneVista } from '../../lib/tipi';
import {
  accoda,
  annullaInAttesa,
  ascoltaInstallati,
  ascoltaLetture,
  leggiCatalogo,
  statoCoda,
  type StatoCoda,
} from '../../stores/codaPrezzari';

interface Props {
  /** Called after each price list installed, so the view reloads its lists. */
  onInstallato: () => void;
}

/** The size in MB with one decimal as the language writes it, "—" for an undeclared size. */
export function pesoMb(byte: number): string {
  return byte ? t('peso.mb', UiFormat.num(byte / 1_048_576, 1)) : '—';
}

/** The percentage of a download, none without a declared size. */
function percentuale(p: AvanzamentoDownload | null): number | null {
  if (!p || !(p.totale > 0)) return null;
  return Math.min(100, Math.round((p.scaricati / p.totale) * 100));
}

export function CatalogoPanel({ onInstallato }: Props) {
  const t = useLingua();
  const toast = useToast();
  const vista = useSignal<CatalogoVista | null>(null);
  const errore = useSignal<string | null>(null);
  const controllo = useSignal(false);
  const mostraTutte = useSignal(false);
  const coda = useSignal<StatoCoda>(statoCoda());
  const avanzamento = useSignal<AvanzamentoDownload | null>(null);
  const installato = useLatest(onInstallato);

  useWindowEvent<CustomEvent<StatoCoda>>(nomeEvento('coda-prezzari'), (e) => {
    coda.value = { corrente: e.detail?.corrente ?? null, inAttesa: e.detail?.inAttesa ?? [] };
    if (!coda.value.corrente) avanzamento.value = null;
  });
  useBackendEvent('prezzario-download', (p) => (avanzamento.value = p as AvanzamentoDownload));

  useEffect(() => {
    const smettiLetture = ascoltaLetture((l) => {
      if ('vista' in l) {
        vista.value = l.vista;
        errore.value = null;
      } else errore.value = l.errore;
    });
    const smettiInstallati = ascoltaInstallati(() => installato.current());
    void leggi(false);
    return () => {
      smettiLetture();
      smettiInstallati();
    };
  }, []);

  async function leggi(forza: boolean) {
    controllo.value = true;
    errore.value = null;
    await leggiCatalogo(forza);
    controllo.value = false;
  }

  const tutte = useComputed(() => (Array.isArray(vista.value?.aggiornamenti) ? vista.value!.aggiornamenti : []));
  const mostrate = useComputed(() =>
    mostraTutte.value ? tutte.value.filter((v) => v.stato !== 'installato') : catalogoRaggruppato(tutte.value),
  );
  const nascoste = useComputed(() =>
    mostraTutte.value ? 0 : tutte.value.filter((v) => v.stato !== 'installato').length - mostrate.value.length,
  );
  const { corrente, inAttesa } = coda.value;
  const scaricabili = mostrate.value.filter((v) => v.url !== corrente && !inAttesa.includes(v.url));
  const occupata = corrente !== null || inAttesa.length > 0;
  const inCoda = inAttesa.length + (corrente ? 1 : 0);
  const v = vista.value;

  function azione(voce: CatEdizioneVista) {
    if (voce.url === corrente) {
      const pct = percentuale(avanzamento.value?.url === voce.url ? avanzamento.value : null);
      return <span class="cat-scarico">{pct === null ? t('cat.scarico') : t('cat.scarico.pct', pct)}</span>;
    }
    if (inAttesa.includes(voce.url)) return <span class="cat-attesa">{t('cat.inAttesa')}</span>;
    const vecchia = piuVecchiaDellInstallata(voce);
    return (
      <button
        type="button"
        class="btn btn-primary btn-sm"
        title={vecchia ? t('cat.arretrata.tit') : undefined}
        onClick={() => accoda([voce], toast)}
      >
        {voce.stato === 'aggiornamento' && !vecchia ? t('cat.aggiorna') : t('cat.scarica')}
      </button>
    );
  }

  function statoPill(voce: CatEdizioneVista) {
    if (piuVecchiaDellInstallata(voce))
      return <span class="pill pill-warn">{t('cat.stato.precedente', voce.edizioneInstallata)}</span>;
    if (voce.stato === 'aggiornamento')
      return <span class="pill pill-info">{t('cat.stato.aggiorna', voce.edizioneInstallata ?? '')}</span>;
    return <span class="pill pill-sage">{t('cat.stato.nuovo')}</span>;
  }

  let corpo;
  if (errore.value !== null) {
    corpo = (
      <div class="cat-errore">
        {t('cat.err.catalogo', errore.value)}
        <br />
        <span class="nota">{t('cat.err.nota')}</span>
      </div>
    );
  } else if (controllo.value && !v) {
    corpo = <p class="cat-messaggio">{t('cat.controllando')}</p>;
  } else if (mostrate.value.length === 0) {
    corpo = (
      <p class="cat-messaggio">
        {tutte.value.length === 0 ? t('cat.vuoto') : t('cat.aggiornato')}
        {nascoste.value > 0 && (
          <>
            <br />
            <span class="nota">{tPlurale('cat.nascoste', nascoste.value)}</span>
          </>
        )}
      </p>
    );
  } else {
    corpo = (
      <table class="tabella cat-tabella">
        <thead>
          <tr>
            <th>{t('prog.prz.col.listino')}</th>
            <th style={{ width: '84px' }}>{t('cat.col.edizione')}</th>
            <th class="destra" style={{ width: '84px' }}>{t('prog.prz.col.voci')}</th>
            <th class="destra" style={{ width: '76px' }}>{t('cat.col.peso')}</th>
            <th style={{ width: '150px' }}>{t('cat.col.stato')}</th>
            <th style={{ width: '190px' }} />
          </tr>
        </thead>
        <tbody>
          {mostrate.value.map((voce) => (
            <tr key={`${voce.url}-${voce.edizione}`} data-url={voce.url}>
              <td>
                <div>{voce.nome}</div>
                <div class="nota">{[voce.fonte, voce.regione].filter((x) => x).join(' · ')}</div>
              </td>
              <td>{voce.edizione}</td>
              <td class="destra">{voce.voci === null || voce.voci === undefined ? '—' : UiFormat.num(voce.voci, 0)}</td>
              <td class="destra">{pesoMb(voce.byte)}</td>
              <td>{statoPill(voce)}</td>
              <td class="destra">{azione(voce)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  }

  return (
    <section class="card cat-panel" data-testid="catalogo">
      <div class="cat-barra">
        <h2 class="card-titolo">{t('cat.titolo')}</h2>
        {v && v.online === false && <span class="pill pill-neutral">{t('cat.offline')}</span>}
        {v?.generato && <span class="nota">{t('cat.generato', v.generato)}</span>}
        <span class="spazio" />
        {tutte.value.length > 0 && (
          <label class="spunta">
            <input
              type="checkbox"
              name="mostraTutte"
              checked={mostraTutte.value}
              onChange={(e) => (mostraTutte.value = e.currentTarget.checked)}
            />
            <span>{t('cat.mostraTutte')}</span>
          </label>
        )}
        {scaricabili.length > 1 && (
          <button type="button" class="btn btn-primary btn-sm" onClick={() => accoda(scaricabili, toast)}>
            {t('cat.scaricaTutti', scaricabili.length)}
          </button>
        )}
        <button
          type="button"
          class="btn btn-sm"
          name="controllaCatalogo"
          disabled={controllo.value || occupata}
          onClick={() => void leggi(true)}
        >
          {controllo.value ? t('cat.controllo') : t('cat.controlla')}
        </button>
      </div>
      {v?.nota && <div class="cat-nota">{v.nota}</div>}
      {corpo}
      {!mostraTutte.value && nascoste.value > 0 && mostrate.value.length > 0 && (
        <p class="nota">{t('cat.nota.nascoste', nascoste.value)}</p>
      )}
      {occupata && (
        <p class="nota cat-coda">
          {inCoda > 1 ? t('cat.coda.restanti', inCoda) : t('cat.coda.continua')}
          {t('cat.coda.verifica')}
          {inAttesa.length > 0 && (
            <>
              {' '}
              <button type="button" class="btn btn-ghost btn-sm" onClick={annullaInAttesa}>
                {t('cat.coda.annulla', inAttesa.length)}
              </button>
            </>
          )}
        </p>
      )}
    </section>
  );
}
