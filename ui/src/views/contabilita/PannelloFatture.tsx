// Simplified accounting keeps the invoices of a bill in place of its SALs: the register on which
// the works director puts the visto. Every figure shown is the one the attestation prints: each
// invoice's gross total rounded to cents, the totals sums of those. A new invoice waits for the
// list: a list answered after it would drop it from sight.
import { useSignal } from '@preact/signals';
import { Avviso } from '../../components/Avviso';
import { DataInput } from '../../components/DataInput';
import { NumberInput } from '../../components/NumberInput';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { fuocoFermo, mostraRiga } from '../../lib/fuoco';
import { calcImportoPct, round2, sommaImporti } from '../../lib/numeri';
import { oggiLocale } from '../../lib/oggi';
import type { Computo, Fattura, FatturaInput } from '../../lib/tipi';

/** Above this amount simplified accounting is not allowed. */
const SOGLIA = 40_000;

interface Props {
  computo: Computo;
  /** The bill amount: the sum of its rows' amounts, each rounded to cents. */
  importoComputo: number;
}

/** An invoice's gross total as printed: the taxable amount plus its VAT, in cents. */
export const totaleFattura = (f: Pick<Fattura, 'imponibile' | 'iva'>) =>
  round2(f.imponibile + calcImportoPct(f.imponibile, f.iva));

function inputDi(f: Fattura): FatturaInput {
  return {
    numero: f.numero,
    data: f.data,
    emittente: f.emittente,
    descrizione: f.descrizione,
    imponibile: f.imponibile,
    iva: f.iva,
    visto: f.visto,
    dataVisto: f.dataVisto,
    note: f.note,
  };
}

export function PannelloFatture({ computo, importoComputo }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  // Whole-record saves go out in order: an older copy must never land after a newer one.
  const inSequenza = useInSequenza();
  const conferma = useConferma();
  const fatture = useSignal<Fattura[]>([]);
  const lette = useSignal(false);

  useCaricamento(
    () => UiApi.listFatture(computo.id),
    { applica: (f) => (fatture.value = f), infine: () => (lette.value = true) },
    [computo.id],
  );

  const riga = (id: string) => fatture.value.find((f) => f.id === id);
  const cambia = (id: string, campi: Partial<Fattura>) => {
    fatture.value = fatture.value.map((f) => (f.id === id ? { ...f, ...campi } : f));
  };
  // A failed save keeps the row as shown, with the error.
  const salva = async (id: string) => {
    const f = riga(id);
    if (!f) return;
    try {
      const input = inputDi(f);
      await inSequenza(() => UiApi.updateFattura(id, input));
    } catch (e) {
      erroreToast(e);
    }
  };
  const cambiaESalva = (id: string, campi: Partial<Fattura>) => {
    cambia(id, campi);
    void salva(id);
  };

  const nuova = async () => {
    const fermo = fuocoFermo();
    try {
      const f = await UiApi.createFattura(computo.id);
      fatture.value = [...fatture.value, f];
      mostraRiga('data-fattura', f.id, fermo);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (f: Fattura) => {
    const si = await conferma({
      titolo: t('fatt.elimina.tit', f.numero === '' ? t('fatt.senzaNumero') : f.numero),
      testo: t('fatt.elimina.testo'),
      etichettaOk: t('fatt.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteFattura(f.id);
      fatture.value = fatture.value.filter((x) => x.id !== f.id);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elenco = fatture.value;
  const imponibile = sommaImporti(elenco.map((f) => f.imponibile));
  const conIva = sommaImporti(elenco.map(totaleFattura));
  const vistate = elenco.filter((f) => f.visto).length;
  const oltre = importoComputo >= SOGLIA || imponibile >= SOGLIA;

  return (
    <section class="card fatture" data-fatture>
      <div class="sal-testa">
        <button type="button" class="btn btn-primary btn-sm" disabled={!lette.value} onClick={() => void nuova()}>
          {t('fatt.nuova')}
        </button>
        <span class="nota">{t('fatt.nota')}</span>
      </div>
      {oltre && <Avviso grado="warn" titolo={t('fatt.oltreSoglia')} />}
      {elenco.length === 0 ? (
        <p class="nota">{t('fatt.vuoto')}</p>
      ) : (
        <div class="sal-tabella-scorre">
          <table class="sal-tabella fatture-tabella">
            <thead>
              <tr>
                <th>{t('fatt.col.numero')}</th>
                <th>{t('doc.data')}</th>
                <th>{t('fatt.col.emittente')}</th>
                <th>{t('fatt.col.lavori')}</th>
                <th class="numero">{t('fatt.col.imponibile')}</th>
                <th class="numero">{t('fatt.col.iva')}</th>
                <th class="numero">{t('doc.col.totale')}</th>
                <th>{t('fatt.col.visto')}</th>
                <th>{t('fatt.col.note')}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {elenco.map((f) => (
                <tr key={f.id} data-fattura={f.id}>
                  <td>
                    <input
                      name="numero"
                      value={f.numero}
                      onInput={(e) => cambia(f.id, { numero: e.currentTarget.value })}
                      onBlur={() => void salva(f.id)}
                    />
                  </td>
                  <td>
                    <DataInput
                      name="data"
                      value={f.data}
                      onChange={(data) => cambiaESalva(f.id, { data })}
                    />
                  </td>
                  <td>
                    <input
                      name="emittente"
                      value={f.emittente}
                      placeholder={t('fatt.ph.emittente')}
                      onInput={(e) => cambia(f.id, { emittente: e.currentTarget.value })}
                      onBlur={() => void salva(f.id)}
                    />
                  </td>
                  <td>
                    <input
                      name="descrizione"
                      value={f.descrizione}
                      placeholder={t('fatt.ph.lavori')}
                      onInput={(e) => cambia(f.id, { descrizione: e.currentTarget.value })}
                      onBlur={() => void salva(f.id)}
                    />
                  </td>
                  <td>
                    <NumberInput
                      name="imponibile"
                      value={f.imponibile}
                      centesimi
                      onChange={(v) => cambia(f.id, { imponibile: v ?? 0 })}
                      onCommit={(v) => cambiaESalva(f.id, { imponibile: v ?? 0 })}
                    />
                  </td>
                  <td>
                    <NumberInput
                      name="iva"
                      value={f.iva}
                      onChange={(v) => cambia(f.id, { iva: v ?? 0 })}
                      onCommit={(v) => cambiaESalva(f.id, { iva: v ?? 0 })}
                    />
                  </td>
                  <td class="numero" data-col="totale">
                    {UiFormat.eur(totaleFattura(f))}
                  </td>
                  <td>
                    <div class="fatture-visto">
                      <input
                        type="checkbox"
                        name="visto"
                        aria-label={t('fatt.col.visto')}
                        checked={f.visto}
                        onChange={(e) =>
                          cambiaESalva(
                            f.id,
                            e.currentTarget.checked
                              ? { visto: true, dataVisto: f.dataVisto ?? oggiLocale() }
                              : { visto: false, dataVisto: null },
                          )
                        }
                      />
                      {/* The day of the visto: today when ticked, any other chosen after. */}
                      {f.visto ? (
                        <DataInput
                          name="dataVisto"
                          aria-label={t('fatt.dataVisto')}
                          value={f.dataVisto}
                          onChange={(dataVisto) => cambiaESalva(f.id, { dataVisto })}
                        />
                      ) : (
                        <span class="nota">{t('fatt.daVerificare')}</span>
                      )}
                    </div>
                  </td>
                  <td>
                    <input
                      name="note"
                      value={f.note}
                      placeholder={t('fatt.ph.note')}
                      onInput={(e) => cambia(f.id, { note: e.currentTarget.value })}
                      onBlur={() => void salva(f.id)}
                    />
                  </td>
                  <td>
                    <button
                      type="button"
                      class="sal-elimina"
                      title={t('fatt.elimina.hint')}
                      aria-label={t('fatt.elimina.hint')}
                      onClick={() => void elimina(f)}
                    >
                      ✕
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <div class="sal-totali fatture-totali">
            <span>
              {t('fatt.tot.imponibile')} <b data-totale="imponibile">{UiFormat.eur(imponibile)}</b>
            </span>
            <span>
              {t('fatt.tot.conIva')} <b data-totale="conIva">{UiFormat.eur(conIva)}</b>
            </span>
            <span>
              {t('fatt.tot.daComputo')} <b data-totale="computo">{UiFormat.eur(importoComputo)}</b>
            </span>
            <span>
              {t('fatt.tot.vistate')} <b data-totale="vistate">{`${vistate}/${elenco.length}`}</b>
            </span>
            <span class="nota">{t('fatt.stampaNota')}</span>
          </div>
        </div>
      )}
      <p class="nota">{t('fatt.noteInCalce')}</p>
    </section>
  );
}
