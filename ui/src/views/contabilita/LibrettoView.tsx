// The measurements book of the works of one bill: the lines measured on site, grouped by page and
// day as they were written, each with the SAL that booked it (🔒 once its certificate is issued),
// every measured row's total beside its contract quantity, and a form that takes a new line from
// the keyboard alone: the day proposed as today, the row found by its code or by words of its
// description, Enter to write it. "Copia dalle misure di progetto" proposes the chosen row's
// design measurement lines as lines of the book (a negative factor written as a deduction): shown
// first, written only once the user has typed the day they were taken and confirmed, all of them
// at once.
import { useSignal } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { DataInput } from '../../components/DataInput';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { leggiNumero, sommaQuantita } from '../../lib/numeri';
import { oggiLocale } from '../../lib/oggi';
import type { Computo, LibrettoMisura, LibrettoMisuraInput, Misura, RigaComputo } from '../../lib/tipi';
import { parzialeMisura } from '../computo/calcoli';
import { useEsportaDocumento } from '../documenti/esportaDocumento';

/** The bill row a typed text names: its exact code, else the first whose code and description hold every word. */
export function trovaRiga(righe: RigaComputo[], testo: string): RigaComputo | undefined {
  const cercato = testo.trim().toLowerCase();
  if (cercato === '') return undefined;
  const esatta = righe.find((r) => (r.codice ?? '').toLowerCase() === cercato);
  if (esatta) return esatta;
  // "M.1 — Muratura", as the suggestions list it.
  const suggerita = righe.find((r) => nomeRiga(r).toLowerCase() === cercato);
  if (suggerita) return suggerita;
  const parole = cercato.split(/\s+/);
  return righe.find((r) => {
    const nome = `${r.codice ?? ''} ${r.descrizione}`.toLowerCase();
    return parole.every((p) => nome.includes(p));
  });
}

const nomeRiga = (r: RigaComputo) => (r.codice ? `${r.codice} — ${r.descrizione}` : r.descrizione);

/** "2,00 × 5,00 × 3,00" of a line's factors; empty for a quantity typed directly. */
function fattori(m: Pick<LibrettoMisura, 'parti' | 'lung' | 'larg' | 'hpeso'>): string {
  return [m.parti, m.lung, m.larg, m.hpeso]
    .filter((f): f is number => f !== null)
    .map((f) => UiFormat.cifra(f, 'misura'))
    .join(' × ');
}

/**
 * A design measurement line as a line of the book: the book takes no negative factor (a deduction
 * is marked as such), so each negative factor is written as its size and the line's sign goes to
 * "a detrarre"; the quantity stays the design line's own.
 */
export function comeRigaDelLibro(m: Misura): Pick<Misura, 'descrizione' | 'parti' | 'lung' | 'larg' | 'hpeso' | 'negativo'> {
  let negativo = m.negativo;
  const fattore = (f: number | null) => {
    if (f === null || f >= 0) return f;
    negativo = !negativo;
    return -f;
  };
  const parti = fattore(m.parti);
  const lung = fattore(m.lung);
  const larg = fattore(m.larg);
  const hpeso = fattore(m.hpeso);
  return { descrizione: m.descrizione, parti, lung, larg, hpeso, negativo };
}

export function LibrettoView({ computo }: { computo: Computo }) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const toast = useToast();
  const esporta = useEsportaDocumento();
  const misure = useSignal<LibrettoMisura[]>([]);
  const righe = useSignal<RigaComputo[]>([]);
  const data = useSignal(oggiLocale());
  const voce = useSignal('');
  const descrizione = useSignal('');
  const numeri = useSignal({ parti: '', lung: '', larg: '', hpeso: '', quantita: '' });
  const negativo = useSignal(false);
  const assistente = useSignal('');
  const campoVoce = useRef<HTMLInputElement>(null);
  // The design lines proposed for the book, not yet written, and the day the user types for them.
  const copia = useSignal<{ riga: RigaComputo; misure: Misura[] } | null>(null);
  const dataCopia = useSignal<string | null>(null);
  const formCopia = useRef<HTMLFormElement>(null);
  const copiaAperta = copia.value;
  // The proposal opens on its day field: the one thing the user must type before writing.
  useEffect(() => {
    if (copiaAperta) formCopia.current?.querySelector<HTMLInputElement>('input[name=dataCopia]')?.focus();
  }, [copiaAperta]);

  const ricarica = async () => {
    misure.value = await UiApi.listLibrettoMisure(computo.id);
  };
  useCaricamento(async () => ({ m: await UiApi.listLibrettoMisure(computo.id), r: await UiApi.listRighe(computo.id) }), {
    applica: ({ m, r }) => {
      misure.value = m;
      righe.value = r;
    },
  }, [computo.id]);

  const scrivi = async (e: Event) => {
    e.preventDefault();
    const riga = trovaRiga(righe.value, voce.value);
    if (!riga) {
      erroreToast(t('lib.err.voce', voce.value));
      return;
    }
    const n = (s: string) => (s.trim() === '' ? null : leggiNumero(s));
    const input: LibrettoMisuraInput = {
      data: data.value,
      rigaId: riga.id,
      descrizione: descrizione.value.trim() || null,
      parti: n(numeri.value.parti),
      lung: n(numeri.value.lung),
      larg: n(numeri.value.larg),
      hpeso: n(numeri.value.hpeso),
      quantitaDiretta: n(numeri.value.quantita),
      negativo: negativo.value,
      assistente: assistente.value.trim() || null,
    };
    try {
      await UiApi.createLibrettoMisura(computo.id, input);
      await ricarica();
      // The next line of the same session: the day and the technician stay.
      voce.value = '';
      descrizione.value = '';
      numeri.value = { parti: '', lung: '', larg: '', hpeso: '', quantita: '' };
      negativo.value = false;
      campoVoce.current?.focus();
    } catch (err) {
      erroreToast(err);
    }
  };

  const proponiCopia = async () => {
    const riga = trovaRiga(righe.value, voce.value);
    if (!riga) {
      erroreToast(t('lib.err.voce', voce.value));
      return;
    }
    try {
      // A design line without any factor measures nothing: it has no place in the book.
      const misure = (await UiApi.listMisure(riga.id))
        .filter((m) => m.parti !== null || m.lung !== null || m.larg !== null || m.hpeso !== null)
        .map((m) => ({ ...m, ...comeRigaDelLibro(m) }));
      if (misure.length === 0) {
        erroreToast(t('lib.copia.nessuna', nomeRiga(riga)));
        return;
      }
      dataCopia.value = null;
      copia.value = { riga, misure };
    } catch (err) {
      erroreToast(err);
    }
  };

  const scriviCopia = async (e: Event) => {
    e.preventDefault();
    const proposta = copia.value;
    if (!proposta) return;
    const giorno = dataCopia.value;
    if (!giorno) {
      erroreToast(t('lib.copia.senzaData'));
      return;
    }
    const inputs: LibrettoMisuraInput[] = proposta.misure.map((m) => ({
      data: giorno,
      rigaId: proposta.riga.id,
      descrizione: m.descrizione,
      parti: m.parti,
      lung: m.lung,
      larg: m.larg,
      hpeso: m.hpeso,
      quantitaDiretta: null,
      negativo: m.negativo,
      assistente: assistente.value.trim() || null,
    }));
    try {
      const scritte = await UiApi.createLibrettoMisure(computo.id, inputs);
      copia.value = null;
      await ricarica();
      toast(t('lib.copia.scritte', String(scritte.length)), 'success');
      campoVoce.current?.focus();
    } catch (err) {
      erroreToast(err);
    }
  };

  const elimina = async (m: LibrettoMisura) => {
    try {
      await UiApi.deleteLibrettoMisura(m.id);
      await ricarica();
    } catch (err) {
      erroreToast(err);
    }
  };

  // Pages, then days within a page, in the order written.
  const pagine = new Map<number, Map<string, LibrettoMisura[]>>();
  for (const m of misure.value) {
    const giorni = pagine.get(m.pagina) ?? new Map<string, LibrettoMisura[]>();
    pagine.set(m.pagina, giorni);
    giorni.set(m.data, [...(giorni.get(m.data) ?? []), m]);
  }
  // Every measured row's total, summed as the statements sum it.
  const totali = new Map<string, number>();
  for (const m of misure.value) totali.set(m.rigaId, sommaQuantita(totali.get(m.rigaId) ?? 0, m.quantita));
  const perId = new Map(righe.value.map((r) => [r.id, r]));
  const numero = (chiave: keyof typeof numeri.value, etichetta: string) => (
    <label class="lib-campo">
      <span>{etichetta}</span>
      <input
        type="text"
        inputMode="decimal"
        name={chiave}
        value={numeri.value[chiave]}
        onInput={(e) => (numeri.value = { ...numeri.value, [chiave]: e.currentTarget.value })}
      />
    </label>
  );

  return (
    <section class="card libretto" data-libretto>
      <div class="cont-barra">
        <h3>{t('lib.titolo')}</h3>
        <button
          type="button"
          class="btn btn-sm btn-ghost"
          onClick={() =>
            void esporta({
              nome: t('lib.file', computo.titolo),
              formato: 'pdf',
              comando: 'export_libretto_misure_pdf',
              argomenti: { computoId: computo.id },
              fatto: t('elab.msg.pdf'),
            })
          }
        >
          PDF
        </button>
        <button
          type="button"
          class="btn btn-sm btn-ghost"
          onClick={() =>
            void esporta({
              nome: t('lib.file', computo.titolo),
              formato: 'docx',
              comando: 'export_libretto_misure_docx',
              argomenti: { computoId: computo.id },
              fatto: t('lib.esportato'),
            })
          }
        >
          Word
        </button>
      </div>

      <form class="lib-form" onSubmit={(e) => void scrivi(e)} data-libretto-form>
        <label class="lib-campo">
          <span>{t('lib.col.data')}</span>
          <DataInput name="data" value={data.value} onChange={(v) => (data.value = v ?? oggiLocale())} />
        </label>
        <label class="lib-campo lib-voce">
          <span>{t('lib.col.voce')}</span>
          <input
            ref={campoVoce}
            type="text"
            name="voce"
            list={`lib-voci-${computo.id}`}
            value={voce.value}
            autoFocus
            onInput={(e) => (voce.value = e.currentTarget.value)}
          />
          <datalist id={`lib-voci-${computo.id}`}>
            {righe.value.map((r) => (
              <option key={r.id} value={nomeRiga(r)} />
            ))}
          </datalist>
        </label>
        <label class="lib-campo lib-descrizione">
          <span>{t('lib.col.descrizione')}</span>
          <input type="text" name="descrizione" value={descrizione.value} onInput={(e) => (descrizione.value = e.currentTarget.value)} />
        </label>
        {numero('parti', t('mis.col.parti'))}
        {numero('lung', t('mis.col.lung'))}
        {numero('larg', t('mis.col.larg'))}
        {numero('hpeso', t('stampa.col.hpeso'))}
        {numero('quantita', t('lib.col.quantita'))}
        <label class="lib-campo">
          <input type="checkbox" name="negativo" checked={negativo.value} onChange={(e) => (negativo.value = e.currentTarget.checked)} />
          <span>{t('lib.negativo')}</span>
        </label>
        <label class="lib-campo">
          <span>{t('lib.col.assistente')}</span>
          <input type="text" name="assistente" value={assistente.value} onInput={(e) => (assistente.value = e.currentTarget.value)} />
        </label>
        <button type="submit" class="btn btn-sm btn-primary">
          {t('lib.scrivi')}
        </button>
        <button type="button" class="btn btn-sm" name="copia-progetto" onClick={() => void proponiCopia()}>
          {t('lib.copia')}
        </button>
      </form>

      {copia.value && (
        <form
          ref={formCopia}
          class="lib-copia card"
          data-libretto-copia
          onSubmit={(e) => void scriviCopia(e)}
          onKeyDown={(e) => {
            // Enter on the day: the field has taken it (it leaves on Enter), then the copy is written.
            if (e.key === 'Enter' && (e.target as HTMLElement).getAttribute('name') === 'dataCopia') {
              e.preventDefault();
              formCopia.current?.requestSubmit();
            } else if (e.key === 'Escape') {
              copia.value = null;
              campoVoce.current?.focus();
            }
          }}
        >
          <p class="nota">{t('lib.copia.proposta', nomeRiga(copia.value.riga))}</p>
          <label class="lib-campo">
            <span>{t('lib.copia.data')}</span>
            <DataInput name="dataCopia" value={dataCopia.value} onChange={(v) => (dataCopia.value = v)} />
          </label>
          <table class="tabella">
            <tbody>
              {copia.value.misure.map((m) => (
                <tr key={m.id} data-proposta>
                  <td>{m.descrizione ?? ''}</td>
                  <td class="numero">{fattori(m)}</td>
                  <td>{m.negativo ? t('lib.negativo') : ''}</td>
                  <td class="numero" data-quantita>
                    {UiFormat.cifra(parzialeMisura(m), 'misura')}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <div class="riga-bottoni">
            <button type="submit" class="btn btn-sm btn-primary">
              {t('lib.scrivi')}
            </button>
            <button
              type="button"
              class="btn btn-sm btn-ghost"
              onClick={() => {
                copia.value = null;
                campoVoce.current?.focus();
              }}
            >
              {t('com.annulla')}
            </button>
          </div>
        </form>
      )}

      {misure.value.length === 0 ? (
        <p class="nota">{t('lib.vuoto')}</p>
      ) : (
        [...pagine.entries()].map(([pagina, giorni]) => (
          <div class="lib-pagina" key={pagina} data-pagina={pagina}>
            <h4>{t('lib.pagina', String(pagina))}</h4>
            {[...giorni.entries()].map(([giorno, linee]) => (
              <div class="lib-giorno" key={giorno}>
                <h5>{UiFormat.date(giorno)}</h5>
                <table class="tabella">
                  <tbody>
                    {linee.map((m) => {
                      const r = perId.get(m.rigaId);
                      return (
                        <tr key={m.id} data-misura={m.numero}>
                          <td class="numero tenue">{m.numero}.</td>
                          <td>{r ? nomeRiga(r) : '—'}</td>
                          <td>{m.descrizione ?? ''}</td>
                          <td class="numero">{fattori(m)}</td>
                          <td class="numero" data-quantita>
                            {UiFormat.cifra(m.quantita, 'misura')}
                          </td>
                          <td data-sal>{m.salNumero === null ? t('lib.daContabilizzare') : t('elab.sal.n', String(m.salNumero))}</td>
                          <td>
                            {m.congelata ? (
                              <span title={t('lib.congelata')} data-congelata>
                                🔒
                              </span>
                            ) : (
                              <button type="button" class="btn btn-xs btn-ghost" title={t('lib.elimina')} onClick={() => void elimina(m)}>
                                ✕
                              </button>
                            )}
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              </div>
            ))}
          </div>
        ))
      )}

      {totali.size > 0 && (
        <table class="tabella lib-totali">
          <thead>
            <tr>
              <th>{t('lib.col.voce')}</th>
              <th class="numero">{t('lib.col.misurato')}</th>
              <th class="numero">{t('sal.col.qtaComputo')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {[...totali.entries()].map(([rigaId, totale]) => {
              const r = perId.get(rigaId);
              const contratto = r?.qty ?? 0;
              const oltre = totale > contratto;
              return (
                <tr key={rigaId} class={oltre ? 'sal-oltre' : ''} data-totale-riga={r?.codice ?? rigaId}>
                  <td>{r ? nomeRiga(r) : '—'}</td>
                  <td class="numero" data-misurato>
                    {UiFormat.cifra(totale, 'misura')} {r?.um ?? ''}
                  </td>
                  <td class="numero">{UiFormat.cifra(contratto, 'quantita')}</td>
                  <td>{oltre && <span class="pill pill-warning">{t('lib.oltre')}</span>}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}
