// The editor of one quote: its head, its items and its totals. Every change shows at once; head
// changes go to the program one at a time (the latest head is sent when the previous save
// returns), so an older head can never arrive last and overwrite a newer one. Adding and
// importing items wait for the first reading of the items: answered after them, it would drop
// the items they made from sight.
import type { ComponentChildren, Ref } from 'preact';
import { useSignal } from '@preact/signals';
import { useImperativeHandle, useRef } from 'preact/hooks';
import { AutoTextarea } from '../../components/AutoTextarea';
import { DataInput } from '../../components/DataInput';
import { NumberInput } from '../../components/NumberInput';
import { TestoInput } from '../../components/TestoInput';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useElencoModificabile } from '../../hooks/useElencoModificabile';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { tPlurale } from '../../lib/testi';
import { UiFormat } from '../../lib/formati';
import { DECIMALI_QUANTITA, separatoreDecimale } from '../../lib/numeri';
import type { Computo, Preventivo, PreventivoInput, PreventivoVoce, PreventivoVoceInput, VocePrezzo } from '../../lib/tipi';
import { importoVoce, totaliPreventivo } from './totaliPreventivo';

/** What the tab's side panel does through the editor of the selected quote. */
export interface AzioniPreventivo {
  aggiungiDaPrezzario: (voce: VocePrezzo) => Promise<void>;
  impostaCliente: (cliente: string) => void;
}

interface Props {
  preventivo: Preventivo;
  /** Receives the head as edited, so the list's label follows at once. */
  onCambiato: (preventivo: Preventivo) => void;
  azioni: Ref<AzioniPreventivo>;
}

function inputTesta(p: Preventivo): PreventivoInput {
  return {
    numero: p.numero,
    data: p.data,
    oggetto: p.oggetto,
    cliente: p.cliente,
    premessa: p.premessa,
    scontoPct: p.scontoPct,
    iva: p.iva,
    validitaGiorni: p.validitaGiorni,
    condizioniPagamento: p.condizioniPagamento,
    note: p.note,
    sedeConclusione: p.sedeConclusione ?? '',
    inizioAnticipato: p.inizioAnticipato ?? false,
  };
}

function inputVoce(v: PreventivoVoce): PreventivoVoceInput {
  const { codice, descrizione, um, qty, prezzo } = v;
  return { codice, descrizione, um, qty, prezzo };
}

function percentuale(x: number): string {
  return String(x).replace('.', separatoreDecimale());
}

export function PreventivoEditor({ preventivo, onCambiato, azioni }: Props) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const testa = useSignal<Preventivo>(preventivo);
  const computi = useSignal<Computo[]>([]);
  const computoScelto = useSignal('');
  // The head the next save sends, and whether a save is already waiting to send it.
  const daSalvare = useRef<Preventivo>(preventivo);
  const salvataggioInAttesa = useRef(false);

  // Items, bills and the address book that cannot be read leave their list empty, silently.
  const {
    voci,
    letti: vociLette,
    inSequenza,
    ricarica: ricaricaVoci,
    aggiungi,
  } = useElencoModificabile(() => UiApi.listPreventivoVoci(preventivo.id), [preventivo.id], 'data-voce', { errore: false });
  useCaricamento(
    () => UiApi.listComputi(preventivo.projectId),
    {
      applica: (c) => {
        computi.value = c;
        computoScelto.value = c[0]?.id ?? '';
      },
      errore: false,
    },
    [preventivo.projectId],
  );

  const cambiaTesta = (campi: Partial<Preventivo>) => {
    const nuova = { ...testa.value, ...campi };
    testa.value = nuova;
    onCambiato(nuova);
    daSalvare.current = nuova;
    if (salvataggioInAttesa.current) return;
    salvataggioInAttesa.current = true;
    inSequenza(() => {
      salvataggioInAttesa.current = false;
      const p = daSalvare.current;
      return UiApi.updatePreventivo(p.id, inputTesta(p));
    }).catch(erroreToast);
  };

  const aggiungiVoce = async (input: PreventivoVoceInput): Promise<boolean> =>
    (await aggiungi(() => UiApi.createPreventivoVoce(preventivo.id, input))) !== null;

  useImperativeHandle(azioni, () => ({
    aggiungiDaPrezzario: async (v: VocePrezzo) => {
      const fatta = await aggiungiVoce({ codice: v.codice, descrizione: v.descrizione, um: v.um, qty: 1, prezzo: v.prezzo });
      if (fatta) toast(t('prev.voce.aggiunta'), 'success');
    },
    impostaCliente: (cliente: string) => cambiaTesta({ cliente }),
  }));

  const cambiaVoce = (v: PreventivoVoce, campi: Partial<PreventivoVoce>) => {
    const nuova = { ...v, ...campi };
    voci.value = voci.value.map((x) => (x.id === v.id ? nuova : x));
    return inSequenza(() => UiApi.updatePreventivoVoce(v.id, inputVoce(nuova))).then(() => undefined, erroreToast);
  };

  const eliminaVoce = async (v: PreventivoVoce) => {
    try {
      await UiApi.deletePreventivoVoce(v.id);
      voci.value = voci.value.filter((x) => x.id !== v.id);
    } catch (e) {
      erroreToast(e);
    }
  };

  const importa = async () => {
    if (!computoScelto.value) return;
    try {
      const n = await UiApi.seedPreventivoFromComputo(preventivo.id, computoScelto.value);
      await ricaricaVoci();
      toast(tPlurale('prev.importate', n), 'success');
    } catch (e) {
      erroreToast(e);
    }
  };

  const p = testa.value;
  const campo = (etichetta: string, controllo: ComponentChildren, classe = '') => (
    <label class={`campo ${classe}`}>
      <span>{t(etichetta)}</span>
      {controllo}
    </label>
  );
  const testo = (chiave: 'oggetto' | 'cliente', etichetta: string) =>
    campo(
      etichetta,
      <input type="text" name={chiave} value={p[chiave]} onInput={(e) => cambiaTesta({ [chiave]: e.currentTarget.value })} />,
      'prev-largo',
    );
  const area = (chiave: 'premessa' | 'condizioniPagamento' | 'note', etichetta: string) =>
    campo(
      etichetta,
      <AutoTextarea name={chiave} rows={2} value={p[chiave]} onInput={(e) => cambiaTesta({ [chiave]: e.currentTarget.value })} />,
      'prev-largo',
    );

  const totali = totaliPreventivo(voci.value, p.scontoPct, p.iva);
  const sede = p.sedeConclusione ?? '';
  return (
    <div class="prev-editor" data-preventivo={p.id}>
      <div class="prev-testa">
        {campo(
          'prev.numero',
          <input type="text" name="numero" value={p.numero ?? ''} onInput={(e) => cambiaTesta({ numero: e.currentTarget.value || null })} />,
        )}
        {campo(
          'prev.data',
          <DataInput name="data" value={p.data} onChange={(data) => cambiaTesta({ data })} />,
        )}
        {testo('oggetto', 'prev.oggetto')}
        {testo('cliente', 'prev.cliente')}
        {area('premessa', 'prev.premessa')}
      </div>
      <p class="nota">{t('prev.stampaNota')}</p>

      <div class="barra-strumenti">
        <button
          type="button"
          class="btn btn-sm"
          name="aggiungi-voce"
          disabled={!vociLette.value}
          onClick={() => void aggiungiVoce({ codice: null, descrizione: '', um: null, qty: 0, prezzo: 0 })}
        >
          {t('prev.btn.voce')}
        </button>
        <select name="computo" value={computoScelto.value} onChange={(e) => (computoScelto.value = e.currentTarget.value)}>
          {computi.value.length === 0 ? (
            <option value="">{t('prev.nessunComputo')}</option>
          ) : (
            computi.value.map((c) => (
              <option key={c.id} value={c.id}>
                {c.titolo}
              </option>
            ))
          )}
        </select>
        <button
          type="button"
          class="btn btn-sm"
          name="importa"
          disabled={!computoScelto.value || !vociLette.value}
          onClick={() => void importa()}
        >
          {t('prev.importa')}
        </button>
      </div>

      <table class="prev-tabella">
        <thead>
          <tr>
            <th>{t('doc.col.codice')}</th>
            <th>{t('doc.col.descrizione')}</th>
            <th>{t('doc.col.um')}</th>
            <th class="destra">{t('doc.col.quantita')}</th>
            <th class="destra">{t('doc.col.prezzo')}</th>
            <th class="destra">{t('doc.col.importo')}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {voci.value.length === 0 ? (
            <tr>
              <td colSpan={7} class="nota">
                {t('prev.tabella.vuota')}
              </td>
            </tr>
          ) : (
            voci.value.map((v) => (
              <tr key={v.id} data-voce={v.id}>
                <td>
                  <TestoInput
                    name="codice"
                    class="prev-codice"
                    value={v.codice ?? ''}
                    title={v.codice ?? undefined}
                    onLascia={(testo) => cambiaVoce(v, { codice: testo.trim() || null })}
                  />
                </td>
                <td>
                  <AutoTextarea
                    name="descrizione"
                    value={v.descrizione}
                    onLascia={(testo) => {
                      if (testo !== v.descrizione) return cambiaVoce(v, { descrizione: testo });
                    }}
                  />
                </td>
                <td>
                  <TestoInput
                    name="um"
                    class="prev-um"
                    value={v.um ?? ''}
                    onLascia={(testo) => cambiaVoce(v, { um: testo.trim() || null })}
                  />
                </td>
                <td>
                  <NumberInput name="qty" value={v.qty} decimaliMassimi={DECIMALI_QUANTITA} onCommit={(x) => cambiaVoce(v, { qty: x ?? 0 })} />
                </td>
                <td>
                  <NumberInput name="prezzo" value={v.prezzo} onCommit={(x) => cambiaVoce(v, { prezzo: x ?? 0 })} />
                </td>
                <td class="destra numero" data-campo="importo">
                  {UiFormat.eur(importoVoce(v))}
                </td>
                <td>
                  <button type="button" class="btn-icona" title={t('computo.riga.elimina')} onClick={() => void eliminaVoce(v)}>
                    ✕
                  </button>
                </td>
              </tr>
            ))
          )}
        </tbody>
      </table>

      <div class="prev-condizioni">
        {campo(
          'prev.sconto',
          <NumberInput
            name="scontoPct"
            value={p.scontoPct}
            onCommit={(x) => cambiaTesta({ scontoPct: Math.min(100, Math.max(0, x ?? 0)) })}
          />,
        )}
        {campo('prev.iva', <NumberInput name="iva" value={p.iva} onCommit={(x) => cambiaTesta({ iva: x ?? 0 })} />)}
        {campo(
          'prev.validita',
          <NumberInput
            name="validitaGiorni"
            decimali={0}
            minimo={0}
            value={p.validitaGiorni}
            onCommit={(x) => cambiaTesta({ validitaGiorni: x ?? 0 })}
          />,
        )}
        {area('condizioniPagamento', 'prev.condizioni')}
        {area('note', 'prev.note')}
        <div class="prev-largo">
          {campo(
            'prev.sede.label',
            <select name="sedeConclusione" value={sede} onChange={(e) => cambiaTesta({ sedeConclusione: e.currentTarget.value })}>
              <option value="">{t('prev.sede.nessuna')}</option>
              <option value="sede">{t('prev.sede.sede')}</option>
              <option value="fuori">{t('prev.sede.fuori')}</option>
            </select>,
          )}
          <p class="nota">{t('prev.sede.aiuto')}</p>
          {sede === 'fuori' && (
            <div class="prev-anticipato">
              <label class="spunta">
                <input
                  type="checkbox"
                  name="inizioAnticipato"
                  checked={p.inizioAnticipato}
                  onChange={(e) => cambiaTesta({ inizioAnticipato: e.currentTarget.checked })}
                />
                <span>{t('prev.inizioAnticipato')}</span>
              </label>
              <p class="nota">{t('prev.inizioAnticipato.aiuto')}</p>
            </div>
          )}
          {sede !== '' && <p class="nota nota-warn prev-avviso">{t('prev.clausole.avviso')}</p>}
        </div>
      </div>

      <table class="prev-totali">
        <tbody>
          <tr data-tot="imponibile">
            <td>{t('computo.tot.imponibile')}</td>
            <td class="numero">{UiFormat.eur(totali.imponibile)}</td>
          </tr>
          {p.scontoPct !== 0 && (
            <tr data-tot="sconto">
              <td>{t('prev.tot.sconto', percentuale(p.scontoPct))}</td>
              <td class="numero">{`−${UiFormat.eur(totali.sconto)}`}</td>
            </tr>
          )}
          <tr data-tot="iva">
            <td>{t('prev.tot.iva', percentuale(p.iva))}</td>
            <td class="numero">{UiFormat.eur(totali.iva)}</td>
          </tr>
          <tr data-tot="totale" class="prev-totale">
            <td>{t('computo.tot.totale')}</td>
            <td class="numero">{UiFormat.eur(totali.totale)}</td>
          </tr>
        </tbody>
      </table>
    </div>
  );
}
