// The shares of the selected riparto: which units pay and which hold the roof terrace's
// exclusive use, each unit's base and amount, the total, the warnings and the two documents.
import { useSignal } from '@preact/signals';
import { Avviso } from '../../components/Avviso';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { conDuePunti } from '../../lib/testi';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { Riparto } from '../../lib/tipi';
import { useEsportaDocumento, type FormatoDocumento } from '../documenti/esportaDocumento';
import type { StatoRiparto } from './useRiparto';

interface Props {
  riparto: Riparto;
  nomeProgetto: string;
  stato: StatoRiparto;
}

export function QuoteRiparto({ riparto, nomeProgetto, stato: { unita, righe, calcolo, ricalcola } }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const esporta = useEsportaDocumento();
  const inCorso = useSignal(false);
  const lastrico = riparto.criterio === 'lastrico';
  const c = calcolo.value;

  const imposta = async (unitaId: string, serve: boolean, usoEsclusivo: boolean) => {
    const mappa = new Map(righe.value);
    if (serve && !usoEsclusivo) mappa.delete(unitaId);
    else mappa.set(unitaId, { unitaId, serve, usoEsclusivo });
    righe.value = mappa;
    try {
      await UiApi.setRigaRiparto(riparto.id, unitaId, serve, usoEsclusivo);
      await ricalcola();
    } catch (e) {
      erroreToast(e);
    }
  };

  const documento = async (formato: FormatoDocumento) => {
    inCorso.value = true;
    try {
      await esporta({
        nome: `${riparto.titolo.trim() || t('stampa.rip.titolo')} - ${nomeProgetto}`,
        formato,
        comando: formato === 'pdf' ? 'export_riparto_pdf' : 'export_riparto_docx',
        argomenti: { ripartoId: riparto.id },
        fatto: t('stampa.rip.titolo'),
      });
    } finally {
      inCorso.value = false;
    }
  };

  const conQuote = !!c && c.quote.length > 0;
  return (
    <>
      <p class="nota">{t('rip.aiuto.serve')}</p>
      {lastrico && <p class="nota">{t('rip.aiuto.esclusivo')}</p>}
      {riparto.criterio === 'uso' && <p class="nota">{t('rip.aiuto.solai')}</p>}
      <table class="tabella-righe rip-quote">
        <thead>
          <tr>
            <th>{t('rip.col.serve')}</th>
            {lastrico && <th>{t('rip.col.esclusivo')}</th>}
            <th>{t('rip.unita.nome')}</th>
            <th>{t('rip.unita.proprietario')}</th>
            <th class="numero">{t('stampa.rip.colBase')}</th>
            <th class="numero">{t('doc.col.importo')}</th>
          </tr>
        </thead>
        <tbody>
          {unita.value.map((u) => {
            const riga = righe.value.get(u.id);
            const paga = riga?.serve ?? true;
            const esclusivo = riga?.usoEsclusivo ?? false;
            const quota = c?.quote.find((q) => q.unitaId === u.id);
            return (
              <tr key={u.id} data-quota={u.id} class={paga ? '' : 'rip-attenuata'}>
                <td>
                  <input
                    type="checkbox"
                    aria-label={t('rip.col.serve')}
                    checked={paga}
                    onChange={(e) => void imposta(u.id, e.currentTarget.checked, esclusivo)}
                  />
                </td>
                {lastrico && (
                  <td>
                    <input
                      type="checkbox"
                      aria-label={t('rip.col.esclusivo')}
                      checked={esclusivo}
                      disabled={!paga}
                      onChange={(e) => void imposta(u.id, paga, e.currentTarget.checked)}
                    />
                  </td>
                )}
                <td>{u.nome || '—'}</td>
                <td>{u.proprietario || '—'}</td>
                <td class="numero" data-campo="base">
                  {quota ? UiFormat.num(quota.base, 2, 3) : '—'}
                </td>
                <td class="numero" data-campo="importo">
                  {quota ? UiFormat.eur(quota.importo) : '—'}
                  {quota?.arrotondata && <span title={t('stampa.rip.arrotondamento')}> *</span>}
                </td>
              </tr>
            );
          })}
        </tbody>
        {conQuote && (
          <tfoot>
            <tr>
              <td colSpan={lastrico ? 5 : 4}>{t('rip.esito.totale')}</td>
              <td class="numero" data-campo="totale">
                {UiFormat.eur(c.totale)}
              </td>
            </tr>
          </tfoot>
        )}
      </table>
      {conQuote && (
        <Avviso
          grado="sage"
          titolo={`${UiFormat.eur(c.totale)} / ${UiFormat.eur(c.spesa)}`}
          testo={t('rip.esito.torna')}
        />
      )}
      {c?.avvisi
        .filter((a) => a !== 'rip.avviso.millesimi')
        .map((a) =>
          a === 'rip.avviso.parziale' ? (
            <Avviso key={a} grado="warn" titolo={`${conDuePunti(t('rip.esito.escluse'))} ${c.escluse}`} testo={t(a)} />
          ) : (
            <Avviso key={a} grado="danger" titolo={c.norma} testo={t(a)} />
          ),
        )}
      <div class="rip-bottoni">
        <button type="button" class="btn" disabled={inCorso.value || !conQuote} onClick={() => void documento('pdf')}>
          PDF
        </button>
        <button type="button" class="btn" disabled={inCorso.value || !conQuote} onClick={() => void documento('docx')}>
          Word
        </button>
      </div>
    </>
  );
}
