// The editor of one SAL: the quantities executed to date row by row (percentages for a lump-sum
// bill), warnings that never block, totals, the preview of the payment certificate, the two
// switches of the SAL, the subcontractors' shares, and the block that alone is printed.
// (1) The SAL amount shown is the sum of the rows when loaded, then the program's answer to each
//     saved quantity: the figures below the rows never drift from what is stored.
// (2) A switch moves at once and goes back if its command fails.
// (3) The date shown is the stored one: a refused change leaves the field on it.
// (4) A quantity the program refuses (a SAL whose certificate was issued keeps what it printed)
//     goes back to the stored one: the row never shows an amount that is not on paper.
// (5) The advance left after the SAL and the final account closing on the last SAL are the
//     program's figures, the ones its papers print; they are read again after every change that
//     moves them (a quantity, the suspension). A negative payment, recovery or final balance
//     shows the sentence its paper prints beside it.
import { Fragment } from 'preact';
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { DataInput } from '../../components/DataInput';
import { NumberInput } from '../../components/NumberInput';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { conDuePunti } from '../../lib/testi';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import {
  calcImportoSal,
  DECIMALI_PERCENTUALE_CORPO,
  DECIMALI_QUANTITA,
  percentualeCorpo,
  quantitaCorpo,
  sommaImporti,
} from '../../lib/numeri';
import type { Computo, Project, QuotaSubappaltatore, Sal, SalRiga } from '../../lib/tipi';
import { RigaCert, RigheRibasso } from './RigheRibasso';
import {
  anteprimaCertificato,
  causaNegativo,
  entroLimiteSospensione,
  ritenutaProgetto,
  testoPctCertificato,
} from './certificato';

interface Props {
  sal: Sal;
  computo: Computo;
  progetto: Project;
  precedente: Sal | null;
  /** Called with the SAL read back after its date was saved. */
  onAggiornato: (sal: Sal) => void;
  /** Reads the SALs again, after a change that moves their advance and final-account figures. */
  onRicarica: () => void;
  /** This is the last SAL of the bill: the final account closes on it. */
  ultimo: boolean;
}

export function SalEditor({ sal, computo, progetto, precedente, onAggiornato, onRicarica, ultimo }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const righe = useSignal<SalRiga[]>([]);
  const qtaPrecedenti = useSignal<Map<string, number>>(new Map());
  // The statement's amount as listed, until its rows arrive: the preview never shows a moment of
  // zeros under the right percentages.
  const importoSal = useSignal(sal.importo);
  const sospeso = useSignal(sal.recuperoSospeso ?? false);
  const partite = useSignal(sal.partite ?? true);
  const quote = useSignal<QuotaSubappaltatore[]>([]);

  const caricaQuote = async () => {
    try {
      quote.value = await UiApi.quoteSubappaltatoriSal(sal.id);
    } catch {
      quote.value = [];
    }
  };

  // The quantity each row holds in the program, to go back to when a save is refused.
  const salvate = useRef(new Map<string, number>());

  useCaricamento(() => UiApi.listSalRighe(sal.id), {
    applica: (elenco) => {
      righe.value = elenco;
      salvate.current = new Map(elenco.map((r) => [r.id, r.qtaEseguita]));
      // The previous SAL of the account: for a variant's first, the contract bill's last.
      const mappa = new Map<string, number>();
      for (const r of elenco) {
        if (r.rigaId && r.qtaPrecedente != null) mappa.set(r.rigaId, r.qtaPrecedente);
      }
      qtaPrecedenti.value = mappa;
      // Under a tender discount the amount is the program's net figure, never the rows' sum.
      if (!sal.ribasso) importoSal.value = sommaImporti([...elenco.map((r) => r.importo), sal.economia ?? 0]);
      void caricaQuote();
    },
  }, [sal.id, precedente?.id]);


  // A SAL of the contract holds rows of lump-sum and measured bills alike: each row keeps its
  // bill's kind, and the rows show in a section per kind.
  const corpo = (r: SalRiga) => r.aCorpo ?? computo.aCorpo === true;
  const misti = righe.value.some(corpo) && !righe.value.every(corpo);
  const aCorpo = misti ? false : righe.value.length > 0 ? corpo(righe.value[0]) : computo.aCorpo === true;
  const totale = sommaImporti(righe.value.map((r) => r.importoTotale));
  const totaleCorpo = sommaImporti(righe.value.filter(corpo).map((r) => r.importoTotale));
  // A row's amount as the program bills it: a lump-sum row is its contract amount times the
  // executed percentage, not the derived quantity times the price.
  const importoRiga = (r: SalRiga) => calcImportoSal(corpo(r), r.qtaEseguita, r.qtaTotale, r.prezzo);

  const imposta = (id: string, qta: number) => {
    righe.value = righe.value.map((r) => (r.id === id ? { ...r, qtaEseguita: qta } : r));
  };
  // Quantity saves go out one after the other: a row's older quantity never lands after its newer
  // one, and the statement's amount shown is the answer to the latest save.
  const inSequenza = useInSequenza();
  const salva = async (r: SalRiga, valore: number | null) => {
    const id = r.id;
    const qta = quantita(r, valore);
    imposta(id, qta);
    // A lump-sum row goes as the percentage typed: the program makes its quantity.
    const pct = Math.max(0, valore ?? 0);
    try {
      importoSal.value = await inSequenza(() =>
        corpo(r) ? UiApi.updateSalRigaPercentuale(id, pct) : UiApi.updateSalRiga(id, qta),
      );
      salvate.current.set(id, qta);
      void caricaQuote();
      onRicarica();
    } catch (e) {
      const salvata = salvate.current.get(id);
      if (salvata !== undefined) imposta(id, salvata);
      erroreToast(e);
    }
  };
  // The quantity a typed value stands for: itself, or a percentage of the bill's quantity.
  const quantita = (r: SalRiga, valore: number | null) => {
    const v = valore ?? 0;
    const q = corpo(r) ? (r.qtaTotale === 0 ? 0 : quantitaCorpo(v, r.qtaTotale)) : v;
    return Math.max(0, q);
  };

  const salvaData = async (data: string | null) => {
    try {
      onAggiornato(await UiApi.setSalData(sal.id, data));
    } catch (e) {
      erroreToast(e);
    }
  };

  const commuta = async (
    stato: typeof sospeso,
    valore: boolean,
    comando: (id: string, v: boolean) => Promise<null>,
  ) => {
    stato.value = valore;
    try {
      await comando(sal.id, valore);
      onRicarica();
    } catch (e) {
      stato.value = !valore;
      erroreToast(e);
    }
  };

  // The certificate preview.
  const pct = progetto.anticipazionePct ?? 0;
  const ritenutaPct = ritenutaProgetto(progetto);
  const pnrr = progetto.pnrr === true;
  const entroLimite = entroLimiteSospensione(sal.data);
  const sospesoEffettivo = sospeso.value && entroLimite && !pnrr;
  const y = importoSal.value;
  const a = anteprimaCertificato({
    lavori: y,
    // A variant's first SAL follows the contract bill's last: the program says its amount.
    precedente: sal.importoPrecedente ?? precedente?.importo ?? 0,
    anticipazionePct: pct,
    ritenutaPct,
    sospeso: sospesoEffettivo,
    daRecuperare: sal.anticipazioneAllInizio ?? 0,
  });
  const ribasso = sal.ribasso;
  // Progress as the certificate takes it: net works over the net contract under a discount.
  const base = ribasso ? ribasso.contratto.netto : totale;
  const avanzamento = base === 0 ? 0 : (y / base) * 100;
  const conto = ultimo ? sal.contoFinale : undefined;
  const causa = causaNegativo(a, y, sal.importoPrecedente ?? precedente?.importo ?? 0);
  const testoCausa =
    causa === 'calo'
      ? t('stampa.sal.negativo')
      : causa === 'anticipazione'
        ? t('stampa.sal.negativoAnticipazione', UiFormat.eur(a.recupero))
        : causa === 'acconti'
          ? t('stampa.sal.negativoAcconti', UiFormat.eur(a.dedotto), UiFormat.eur(a.nettoLavori))
          : null;
  // Closing here, a certificate of this SAL already issued is paid, and the final account
  // deducts it: one amount is still owed, the balance.
  const pagato = conto !== undefined && conto.certificati.some((c) => c.numero === sal.numero);

  const righeCertificato = (
    <>
      {ribasso && <RigheRibasso ribasso={ribasso} importi={ribasso.eseguito} />}
      {sal.economia !== undefined && (
        <RigaCert testo={t('stampa.sal.economiaNetta')} valore={UiFormat.eur(sal.economia)} />
      )}
      <RigaCert testo={t('sal.cert.lavori')} valore={UiFormat.eur(y)} />
      <RigaCert testo={t('sal.cert.ritenute', testoPctCertificato(ritenutaPct, progetto.ritenutaPct == null))} valore={`−\u00A0${UiFormat.eur(a.ritenute)}`} />
      <RigaCert testo={t('sal.cert.dedotto')} valore={`−\u00A0${UiFormat.eur(a.dedotto)}`} />
      {pct > 0 && !sospesoEffettivo && (
        <RigaCert testo={t('stampa.sal.recupero', testoPctCertificato(pct, false))} valore={`−\u00A0${UiFormat.eur(a.recupero)}`} />
      )}
      {pct > 0 && sospesoEffettivo && <RigaCert testo={t('stampa.sal.recuperoSospeso')} valore="0,00 €" />}
      <RigaCert testo={t(pagato ? 'sal.cert.nettoPagato' : 'sal.cert.netto')} valore={UiFormat.eur(a.netto)} forte />
      {/* A negative recovery or payment is never shown without the reason the certificate prints. */}
      {testoCausa && (
        <p class="nota sal-motivo-negativo" data-negativo-certificato={causa}>
          {testoCausa}
        </p>
      )}
    </>
  );

  // An issued certificate printed this statement: its fields only show what was printed, and
  // say which certificate holds them.
  const emesso = sal.certificatoEmesso;
  const solaLettura = emesso ? t('sal.solaLettura', emesso.nomeFile, UiFormat.date(emesso.emessoIl.slice(0, 10))) : undefined;

  return (
    <div class={`sal-editor ${emesso ? 'sal-emesso-sola-lettura' : ''}`} data-sal-editor={sal.numero}>
      <label class="sal-data">
        <span>{t('sal.data')}</span>
        <DataInput name="dataSal" value={sal.data} onChange={(v) => void salvaData(v)} disabled={!!emesso} title={solaLettura} />
        {solaLettura && (
          <span class="nota sal-sola-lettura" data-sola-lettura>
            {solaLettura}
          </span>
        )}
      </label>
      {emesso && (
        <p class="sal-emesso" data-certificato-emesso>
          {t('sal.bloccato', emesso.nomeFile, UiFormat.date(emesso.emessoIl.slice(0, 10)))}
        </p>
      )}
      <p class="nota sal-intro">
        {aCorpo ? (
          <>
            <b>{t('sal.corpo.eti')}</b> {t('sal.corpo.a')} <b>{t('sal.corpo.pct')}</b>
            {t('sal.corpo.b')}
          </>
        ) : (
          <>
            {t('sal.misura.a')} <b>{t('sal.misura.pro')}</b>
            {t('sal.misura.b')} <i>{t('sal.misura.dal')}</i>
            {t('sal.misura.c')}
          </>
        )}
      </p>

      <div class="sal-tabella-scorre">
        <table class="sal-tabella">
          <thead>
            <tr>
              <th style={{ width: '150px' }}>{t('doc.col.codice')}</th>
              <th>{t('doc.col.descrizione')}</th>
              <th style={{ width: '60px' }}>{t('doc.col.um')}</th>
              <th class="numero" style={{ width: '90px' }}>{t('sal.col.qtaComputo')}</th>
              <th class="numero" style={{ width: '100px' }}>{t('doc.col.prezzo')}</th>
              <th class="numero" style={{ width: '90px' }}>{t(aCorpo ? 'sal.col.aliquota' : 'sal.col.qtaPrec')}</th>
              <th class="numero" style={{ width: '100px' }}>{t(aCorpo ? 'sal.col.eseguitoPct' : 'sal.col.qtaTotale')}</th>
              <th class="numero" style={{ width: '120px' }}>{t('sal.col.importo')}</th>
            </tr>
          </thead>
          <tbody>
            {righe.value.length === 0 ? (
              <tr>
                <td colSpan={8} class="nota">{t('sal.senzaRighe')}</td>
              </tr>
            ) : (
              [...(misti ? [true, false] : [aCorpo])].flatMap((sezioneCorpo) => [
                ...(misti
                  ? [
                      <tr key={`sezione-${sezioneCorpo}`} class="sal-sezione" data-sezione={sezioneCorpo ? 'corpo' : 'misura'}>
                        <th colSpan={5}>{t(sezioneCorpo ? 'stampa.sal.sezCorpo' : 'stampa.sal.sezMisura')}</th>
                        <th class="numero">{t(sezioneCorpo ? 'sal.col.aliquota' : 'sal.col.qtaPrec')}</th>
                        <th class="numero">{t(sezioneCorpo ? 'sal.col.eseguitoPct' : 'sal.col.qtaTotale')}</th>
                        <th />
                      </tr>,
                    ]
                  : []),
                ...righe.value.filter((r) => !misti || corpo(r) === sezioneCorpo).map((r) => {
                const aCorpo = corpo(r);
                const base = misti ? totaleCorpo : totale;
                const prec = r.rigaId ? qtaPrecedenti.value.get(r.rigaId) : undefined;
                const minore = r.rigaId !== null && r.qtaEseguita < (prec ?? 0);
                const oltre = !aCorpo && !minore && r.qtaEseguita > r.qtaTotale;
                const stile = minore ? 'sal-minore' : oltre ? 'sal-oltre' : '';
                const avviso = aCorpo
                  ? t('sal.pct.tit')
                  : minore
                    ? t('sal.avviso.minore')
                    : oltre
                      ? t('sal.avviso.oltre')
                      : undefined;
                const valore = aCorpo ? percentualeCorpo(r.qtaEseguita, r.qtaTotale) : r.qtaEseguita;
                return (
                  <tr key={r.id} data-riga={r.id}>
                    <td class="sal-codice">{r.codice ?? '—'}</td>
                    <td>{r.descrizione}</td>
                    <td>{r.um ?? ''}</td>
                    <td class="numero tenue">{UiFormat.cifra(r.qtaTotale, 'quantita')}</td>
                    <td class="numero">{UiFormat.prezzo(r.prezzo)}</td>
                    <td class="numero tenue">
                      {aCorpo
                        ? `${UiFormat.cifra(base === 0 ? 0 : (r.importoTotale / base) * 100, 'percentuale')} %`
                        : prec === undefined
                          ? '—'
                          : UiFormat.cifra(prec, 'quantita')}
                    </td>
                    <td>
                      <NumberInput
                        class={`sal-campo ${stile}`}
                        value={valore}
                        title={r.libretto ? t('lib.sal.dalLibretto', String(r.libretto.righe)) : (solaLettura ?? avviso)}
                        decimaliMassimi={aCorpo ? DECIMALI_PERCENTUALE_CORPO : DECIMALI_QUANTITA}
                        readOnly={!!emesso || !!r.libretto}
                        onChange={(v) => imposta(r.id, quantita(r, v))}
                        onCommit={(v) => void salva(r, v)}
                      />
                      {r.libretto && (
                        <span class="nota sal-libretto" data-libretto-righe={r.libretto.righe}>
                          {t('lib.sal.dalLibretto', String(r.libretto.righe))}
                        </span>
                      )}
                    </td>
                    <td class="numero" data-importo-riga>{UiFormat.eur(importoRiga(r))}</td>
                  </tr>
                );
              }),
              ])
            )}
          </tbody>
        </table>
      </div>

      {sal.economie && sal.economie.length > 0 && (
        <div class="sal-economie" data-economie>
          <b>{t('stampa.sal.sezEconomia')}</b>
          <ul>
            {sal.economie.map((l) => (
              <li key={l.id} data-economia={l.id}>
                {l.titolo}
                {l.data ? ` — ${UiFormat.date(l.data)}` : ''} — {t('stampa.sal.economiaDelSal', String(l.salNumero))}:{' '}
                <span class="numero">{UiFormat.eur(l.importo)}</span>
              </li>
            ))}
          </ul>
        </div>
      )}

      <div class="sal-totali">
        <span>
          {conDuePunti(t('sal.tot.computo'))} <span data-totale="computo">{UiFormat.eur(totale)}</span>
        </span>
        <span>
          {conDuePunti(t('sal.tot.avanzamento'))} <span class="pill pill-info" data-totale="avanzamento">{UiFormat.cifra(avanzamento, 'percentuale')}%</span>
        </span>
        <strong>
          {conDuePunti(t('sal.tot.importo'))} <span data-totale="importo">{UiFormat.eur(y)}</span>
        </strong>
      </div>

      <div class="sal-certificato">
        <div class="sal-cert-riquadro" data-certificato>
          <div class="sal-cert-titolo">
            <b>{t('sal.cert.n', sal.numero)}</b>
          </div>
          {righeCertificato}
          {pct > 0 && !conto && (
            <div class="sal-cert-riga sal-anticipazione" data-anticipazione-residua>
              <span>{t('sal.anticipazione.residua')}</span>
              <span class="numero">{UiFormat.eur(sal.anticipazioneDaRecuperare ?? 0)}</span>
            </div>
          )}
        </div>

        {conto && (
          <div class="sal-cert-riquadro" data-conto-finale>
            <div class="sal-cert-titolo">
              <b>{t('sal.contoFinale.tit')}</b>
            </div>
            <RigaCert testo={t('stampa.contoFinale.ammontare')} valore={UiFormat.eur(conto.ammontare)} />
            {conto.anticipazione !== null && (
              <RigaCert testo={t('stampa.contoFinale.anticipazione')} valore={dedotto(conto.anticipazione)} />
            )}
            {conto.certificati.map((c) => (
              <div key={c.numero} data-certificato-dedotto={c.numero}>
                <RigaCert
                  testo={t('stampa.contoFinale.certificato', c.numero, c.nomeFile, UiFormat.date(c.emessoIl.slice(0, 10)))}
                  valore={dedotto(c.importo)}
                />
              </div>
            ))}
            {conto.certificati.length === 0 && <p class="nota">{t('stampa.contoFinale.senzaCertificati')}</p>}
            {conto.daRecuperare !== null && conto.daRecuperare !== 0 && (
              <div class="sal-anticipazione" data-anticipazione-residua>
                <RigaCert testo={t('stampa.contoFinale.daRecuperare')} valore={UiFormat.eur(conto.daRecuperare)} />
              </div>
            )}
            <div data-saldo>
              <RigaCert testo={t('stampa.contoFinale.saldoRiga')} valore={UiFormat.eur(conto.saldo)} forte />
            </div>
            {conto.cause.map((c) => (
              <p key={c} class="nota sal-motivo-negativo" data-negativo-conto={c}>
                {c === 'calo'
                  ? t('stampa.contoFinale.negativoCalo', conto.caloSal, UiFormat.eur(conto.calo))
                  : c === 'anticipazione'
                    ? t('stampa.contoFinale.negativoAnticipo', UiFormat.eur(conto.daRecuperare ?? 0))
                    : t('stampa.contoFinale.negativo')}
              </p>
            ))}
            {!pagato && <p class="nota" data-saldo-comprende>{t('sal.contoFinale.comprende', sal.numero)}</p>}
            <p class="nota">{t('sal.contoFinale.nota')}</p>
          </div>
        )}

        {pct > 0 &&
          (pnrr ? (
            <p class="nota">{t('sal.recuperoSospeso.pnrr')}</p>
          ) : !entroLimite ? (
            <p class="nota">{t('sal.recuperoSospeso.fuoriTermine')}</p>
          ) : (
            <label class="spunta spunta-doppia">
              <input
                type="checkbox"
                checked={sospeso.value}
                disabled={!!emesso}
                title={solaLettura}
                onChange={(e) => void commuta(sospeso, e.currentTarget.checked, UiApi.setSalRecuperoSospeso)}
              />
              <span>
                <span>{t('sal.recuperoSospeso')}</span>
                <span class="nota">{t('sal.recuperoSospeso.aiuto')}</span>
              </span>
            </label>
          ))}

        {quote.value.length > 0 && (
          <div class="sal-quote" data-quote>
            <div class="sal-cert-titolo">
              <b>{t('stampa.sal.sub.tit')}</b>
            </div>
            {quote.value.map((q, i) => (
              <Fragment key={i}>
                <div class="sal-cert-riga">
                  <span>
                    {q.subappaltatore}
                    {q.diretto && (
                      <span class="pill pill-warn sal-diretto" title={q.motivo ? t(q.motivo) : undefined}>
                        {conDuePunti(t('stampa.sal.sub.colDiretto'))} {t('stampa.sal.sub.si')}
                      </span>
                    )}
                  </span>
                  <span class="numero">{UiFormat.eur(q.importo)}</span>
                </div>
                {sal.ribasso && q.importo > 0 && <RigheRibasso ribasso={sal.ribasso} importi={q.importi} />}
              </Fragment>
            ))}
            <p class="nota">{t('stampa.sal.sub.nota')}</p>
          </div>
        )}

        <label class="spunta spunta-doppia">
          <input
            type="checkbox"
            checked={partite.value}
            disabled={!!emesso}
            title={solaLettura}
            onChange={(e) => void commuta(partite, e.currentTarget.checked, UiApi.setSalPartite)}
          />
          <span>
            <span>{t('sal.partite')}</span>
            <span class="nota">{t('sal.partite.aiuto')}</span>
          </span>
        </label>

        {a.netto < 0 && (
          <p class="sal-negativo">
            <b>{t('sal.negativo.eti')}</b> {t('sal.negativo.a', precedente?.numero ?? '')} <i>{t('sal.negativo.pro')}</i>
            {t('sal.negativo.b')}
          </p>
        )}
      </div>

      <div id="print-area">
        <h1>{progetto.name}</h1>
        <p>{progetto.client || '—'}</p>
        <h2>
          {t('sal.stampa.tit', sal.numero)}
          {sal.data ? t('sal.stampa.data', UiFormat.date(sal.data)) : ''}
        </h2>
        <p>{t('sal.stampa.computo', computo.titolo)}</p>
        <table class="sal-stampa-tabella">
          <thead>
            <tr>
              <th>{t('doc.col.codice')}</th>
              <th>{t('doc.col.descrizione')}</th>
              <th>{t('doc.col.um')}</th>
              <th class="numero">{t(aCorpo ? 'stampa.sal.col.eseguito' : 'sal.col.qtaEseg')}</th>
              <th class="numero">{t(aCorpo ? 'stampa.sal.col.importoVoce' : 'doc.col.prezzo')}</th>
              <th class="numero">{t('doc.col.importo')}</th>
            </tr>
          </thead>
          <tbody>
            {righe.value.map((r) => (
              <tr key={r.id}>
                <td>{r.codice ?? ''}</td>
                <td>{r.descrizione}</td>
                <td>{r.um ?? ''}</td>
                <td class="numero">
                  {r.qtaEseguita === 0
                    ? ''
                    : aCorpo
                      ? `${UiFormat.cifra(percentualeCorpo(r.qtaEseguita, r.qtaTotale), 'eseguito')} %`
                      : UiFormat.cifra(r.qtaEseguita, 'quantita')}
                </td>
                <td class="numero">{aCorpo ? UiFormat.eur(r.importoTotale) : UiFormat.prezzo(r.prezzo)}</td>
                <td class="numero">{UiFormat.eur(importoRiga(r))}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <div class="sal-stampa-certificato">{righeCertificato}</div>
      </div>
    </div>
  );
}

/** A deducted amount as the papers write it: after a minus sign, one owed back after a plus sign. */
function dedotto(x: number): string {
  return x < 0 ? `+\u00A0${UiFormat.eur(-x)}` : `−\u00A0${UiFormat.eur(x)}`;
}
