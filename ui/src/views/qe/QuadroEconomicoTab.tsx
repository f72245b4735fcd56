// The project's quadro economico: works, safety and labour with their incidence on the works,
// the additional sums and one VAT sum per rate. The view keeps no copy of its own: after every
// change it asks the program for the whole quadro economico again. The sums it adds are described
// in the project's documents language, in which they are printed.
import { useSignal } from '@preact/signals';
import { NumberInput } from '../../components/NumberInput';
import { TestoInput } from '../../components/TestoInput';
import type { PropsScheda } from '../../frame/schede';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { fuocoFermo, mostraRiga } from '../../lib/fuoco';
import { calcImportoPct } from '../../lib/numeri';
import { testiDocumentoPronti } from '../../lib/testiDocumento';
import type { QeSomma, QuadroEconomico } from '../../lib/tipi';
import '../computo/computo.css';

/** `parte` as a share of the works, 0 when there are no works. */
export function incidenza(parte: number, lavori: number): number {
  return lavori > 0 ? (parte / lavori) * 100 : 0;
}

export function QuadroEconomicoTab({ progetto }: PropsScheda) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const qe = useSignal<QuadroEconomico | null>(null);

  const ricarica = useCaricamento(() => UiApi.quadroEconomico(progetto.id), { applica: (q) => (qe.value = q) }, [
    progetto.id,
  ]);

  // Each change goes out after the ones before it, with the reading that follows it: a sum's
  // description and amount are sent whole, and an older copy must not land after a newer one.
  const inSequenza = useInSequenza();
  const esegui = async <T,>(azione: () => Promise<T>): Promise<T | undefined> => {
    try {
      return await inSequenza(async () => {
        const esito = await azione();
        await ricarica();
        return esito;
      });
    } catch (e) {
      erroreToast(e);
      return undefined;
    }
  };

  // A sum is sent with the field changed and the other as read after the changes before it, when
  // its turn comes: a description left just before an amount was committed is not sent back old.
  const cambiaSomma = (id: string, cambio: { descrizione?: string; importo?: number }) =>
    esegui(async () => {
      const s = qe.value?.somme.find((x) => x.id === id);
      if (!s) return;
      await UiApi.updateQeSomma(id, cambio.descrizione ?? s.descrizione, cambio.importo ?? s.importo);
    });

  // A new sum is shown, with its description ready, once the reading that follows it has come.
  const aggiungiSomma = async () => {
    const fermo = fuocoFermo();
    const nuova = await esegui(async () => {
      const td = await testiDocumentoPronti(progetto.docLang);
      return UiApi.createQeSomma(progetto.id, td('qe.somma.nuova'), 0, null);
    });
    if (nuova) mostraRiga('data-somma', nuova.id, fermo);
  };

  const aggiungiIva = async () => {
    try {
      const aliquote = await UiApi.aliquoteDelProgetto(progetto.id);
      const td = await testiDocumentoPronti(progetto.docLang);
      if (aliquote.length === 0) {
        toast(t('qe.iva.nessuna'), 'error');
        return;
      }
      for (const [aliquota, imponibile] of aliquote) {
        const testo = td('qe.riga.ivaLavori', UiFormat.cifra(aliquota, 'aliquota'));
        // Stored to the cent with the quadro economico's own rule, so the next computation keeps it.
        await UiApi.createQeSomma(progetto.id, testo, calcImportoPct(imponibile, aliquota), aliquota);
      }
      toast(
        aliquote.length === 1
          ? t('qe.iva.aggiunte.uno', UiFormat.cifra(aliquote[0]![0], 'aliquota'))
          : t('qe.iva.aggiunte.molti', aliquote.length),
        'success',
      );
    } catch (e) {
      erroreToast(e);
    }
    await ricarica();
  };

  const togli = async (s: QeSomma) => {
    const si = await conferma({
      titolo: t('qe.somma.togli.tit', s.descrizione || t('qe.somma.nuova')),
      testo: t('qe.somma.togli.testo', UiFormat.eur(s.importo)),
      etichettaOk: t('qe.somma.togli.ok'),
    });
    if (si) await esegui(() => UiApi.deleteQeSomma(s.id));
  };

  const q = qe.value;
  const rib = q?.ribasso;
  if (!q) {
    return (
      <section class="card qe">
        <p>{t('qe.caricamento')}</p>
      </section>
    );
  }
  const pctSic = incidenza(q.sicurezza, q.lavori);
  const pctMdo = incidenza(q.manodopera, q.lavori);

  return (
    <section class="card qe stampa-vista">
      <h1 class="solo-stampa">{progetto.name}</h1>
      <div class="qe-testa">
        <h2>{t('qe.titolo')}</h2>
        <span class="qe-bottoni non-stampa">
          <button type="button" class="btn" onClick={() => void aggiungiSomma()}>
            {t('qe.btn.somma')}
          </button>
          <button type="button" class="btn" onClick={() => void aggiungiIva()}>
            {t('qe.btn.iva')}
          </button>
        </span>
        <span class="nota non-stampa">{t('computo.stampaNota')}</span>
      </div>
      {q.lavori === 0 && <p class="nota non-stampa qe-vuoto">{t('qe.vuoto.lavori')}</p>}
      <table class="qe-tabella">
        <tbody>
          <tr class="qe-forte" data-qe="a1">
            <td>{t('qe.riga.a1')}</td>
            <td class="numero">{UiFormat.eur(q.lavori)}</td>
            <td />
          </tr>
          <tr class="qe-rientro" data-qe="a2">
            <td>
              {t('qe.riga.a2')} <span class="nota">{t('qe.nota.pctLavori', UiFormat.cifra(pctSic, 'percentuale'))}</span>
            </td>
            <td class="numero">{UiFormat.eur(q.sicurezza)}</td>
            <td />
          </tr>
          <tr class="qe-rientro" data-qe="a3">
            <td>
              {t('qe.riga.a3')} <span class="nota">{t('qe.nota.pctLavori', UiFormat.cifra(pctMdo, 'percentuale'))}</span>
            </td>
            <td class="numero">{UiFormat.eur(q.manodopera)}</td>
            <td />
          </tr>
          <tr class="qe-forte" data-qe="a4">
            <td>{t('qe.riga.a4')}</td>
            <td class="numero">{UiFormat.eur(q.baseGara)}</td>
            <td />
          </tr>
          {rib && (
            <>
              <tr class="qe-titolo-somme">
                <th colSpan={3}>{t('stampa.qe.aggiudicazione')}</th>
              </tr>
              <RigaQe testo={t('stampa.rib.base')} importo={rib.contratto.lavori} chiave="rib-lavori" />
              <RigaQe testo={t('stampa.rib.sicurezza')} importo={rib.contratto.sicurezza} chiave="rib-sicurezza" rientro />
              {rib.manodoperaEsclusa && (
                <RigaQe testo={t('stampa.rib.manodopera')} importo={rib.contratto.manodopera} chiave="rib-manodopera" rientro />
              )}
              <RigaQe testo={t('stampa.rib.soggetto')} importo={rib.contratto.soggetto} chiave="rib-soggetto" />
              <RigaQe
                testo={t('stampa.rib.ribasso', UiFormat.cifra(rib.pct, 'aliquota'))}
                importo={rib.contratto.ribasso}
                meno
                chiave="rib-ribasso"
              />
              <RigaQe testo={t('stampa.rib.netto')} importo={rib.contratto.netto} chiave="rib-netto" forte />
            </>
          )}
          <tr class="qe-titolo-somme">
            <th colSpan={3}>{t('qe.somme.tit')}</th>
          </tr>
          {q.somme.length === 0 && !rib && (
            <tr>
              <td colSpan={3} class="vuoto">
                {t('qe.somme.vuoto')}
              </td>
            </tr>
          )}
          {q.somme.map((s) => (
            <tr key={s.id} class="qe-somma" data-somma={s.id}>
              <td>
                <TestoInput
                  name="qe-descrizione"
                  value={s.descrizione}
                  onLascia={(testo) => {
                    if (testo !== s.descrizione) return cambiaSomma(s.id, { descrizione: testo });
                  }}
                />
              </td>
              <td class="numero">
                {s.ivaPct !== null ? (
                  <span title={t('qe.iva.calcolata')} data-campo="importo">
                    {UiFormat.eur(s.importo)}
                  </span>
                ) : (
                  <NumberInput
                    name="qe-importo"
                    value={s.importo}
                    centesimi
                    onCommit={(v) => {
                      const n = v ?? 0;
                      if (n !== s.importo) void cambiaSomma(s.id, { importo: n });
                    }}
                  />
                )}
              </td>
              <td class="non-stampa">
                <button type="button" class="btn-icona" title={t('qe.somma.togli.ok')} onClick={() => void togli(s)}>
                  ✕
                </button>
              </td>
            </tr>
          ))}
          {rib && <RigaQe testo={t('stampa.qe.economie')} importo={rib.contratto.ribasso} chiave="economie" />}
          <tr class="qe-forte" data-qe="totaleSomme">
            <td>{t('qe.tot.somme')}</td>
            <td class="numero">{UiFormat.eur(rib ? rib.totaleSomme : q.totaleSomme)}</td>
            <td />
          </tr>
          <tr class="qe-generale" data-qe="totale">
            <td>{t('qe.tot.generale')}</td>
            <td class="numero">{UiFormat.eur(q.totale)}</td>
            <td />
          </tr>
        </tbody>
      </table>
    </section>
  );
}

/** One line of the quadro with its amount (after a minus sign when deducted). */
function RigaQe(props: { testo: string; importo: number; chiave: string; meno?: boolean; forte?: boolean; rientro?: boolean }) {
  const classe = props.forte ? 'qe-forte' : props.rientro ? 'qe-rientro' : '';
  return (
    <tr class={classe} data-qe={props.chiave}>
      <td>{props.testo}</td>
      <td class="numero">{`${props.meno ? '−\u00A0' : ''}${UiFormat.eur(props.importo)}`}</td>
      <td />
    </tr>
  );
}
