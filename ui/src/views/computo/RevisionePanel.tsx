// The price revision of a bill: the weight of each works category, the figures of one progress
// statement computed from the months and the amount typed (or proposed by a SAL), and the printed
// statement. It stores nothing: every figure comes from the program and is dropped on closing.
import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { Modal } from '../../components/Modal';
import { NumberInput } from '../../components/NumberInput';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { scriviData } from '../../lib/giorni';
import { leggiElencoMesi, scriviMese } from '../../lib/mesi';
import { linguaAttiva, tPlurale } from '../../lib/testi';
import { testiDocumentoPronti } from '../../lib/testiDocumento';
import type { ArgomentiRevisione, ModoSicurezza, PesiTol, RevisioneSal, Sal } from '../../lib/tipi';
import { nomeTol } from '../../lib/tolCategorie';
import { type FormatoDocumento, useEsportaDocumento } from '../documenti/esportaDocumento';
import { testoRevisione } from './testiRevisione';

interface Props {
  computoId: string;
  projectId?: string;
  /** The project's documents language, in which the statement's file is named. */
  docLang?: string | null;
  onClose: () => void;
}

export function RevisionePanel({ computoId, projectId, docLang, onClose }: Props) {
  const t = useLingua();
  const errore = useErroreToast();
  const toast = useToast();
  const esporta = useEsportaDocumento();
  const pesi = useSignal<PesiTol | null>(null);
  const modo = useSignal<ModoSicurezza>('pervoce');
  const mesi = useSignal('');
  // The amount as the field holds it, read in the interface's language; none while empty (0).
  const importo = useSignal<number | null>(null);
  const sal = useSignal<Sal[]>([]);
  const salScelto = useSignal('');
  const avvisi = useSignal<string[]>([]);
  const espungi = useSignal(false);
  const risultato = useSignal<RevisioneSal | null>(null);
  const calcolando = useSignal(false);
  const stampando = useSignal(false);

  useEffect(() => {
    pesi.value = null;
    UiApi.pesiTolComputo(computoId, modo.value).then(
      (p) => (pesi.value = p),
      (e) => {
        errore(e);
        onClose();
      },
    );
  }, [computoId, modo.value]);

  useEffect(() => {
    UiApi.listSal(computoId).then(
      (l) => (sal.value = l),
      () => (sal.value = []),
    );
  }, [computoId]);

  const argomenti = (): ArgomentiRevisione | null => {
    const letti = leggiElencoMesi(mesi.value);
    if ('nonMese' in letti) {
      toast(t('rev.sal.mesi.nonMese', letti.nonMese, scriviMese('2026-06')), 'error');
      return null;
    }
    const s = importo.value ?? 0;
    if (!projectId || letti.mesi.length === 0) return null;
    return { projectId, computoId, mesi: letti.mesi, salContrattuale: s, sicurezza: modo.value, espungi4: espungi.value };
  };

  const scegliSal = async (id: string) => {
    salScelto.value = id;
    risultato.value = null;
    if (!id) {
      avvisi.value = [];
      return;
    }
    try {
      const p = await UiApi.revisioneSalProposta(id);
      importo.value = p.importoPeriodo;
      mesi.value = p.mesi.map((m) => scriviMese(m)).join(' ');
      avvisi.value = p.avvisi;
    } catch (e) {
      errore(e);
    }
  };

  const calcola = async () => {
    const a = argomenti();
    if (!a) return;
    calcolando.value = true;
    try {
      risultato.value = await UiApi.revisioneSalCalcola(a);
    } catch (e) {
      errore(testoRevisione(String(e)));
    } finally {
      calcolando.value = false;
    }
  };

  const stampa = async (formato: FormatoDocumento) => {
    const a = argomenti();
    if (!a) return;
    stampando.value = true;
    // The statement names the SAL its amount was taken from, and so does its file: the statement
    // of one SAL never replaces another's.
    const daSal = sal.value.find((x) => x.id === salScelto.value);
    try {
      const testi = await testiDocumentoPronti(docLang);
      await esporta({
        nome: daSal ? testi('stampa.rev.fileSal', daSal.numero) : testi('stampa.rev.file'),
        formato,
        comando: formato === 'pdf' ? 'export_revisione_pdf' : 'export_revisione_docx',
        argomenti: daSal ? { ...a, salId: daSal.id } : { ...a },
        fatto: t('stampa.rev.fatto'),
      });
    } finally {
      stampando.value = false;
    }
  };

  const p = pesi.value;
  const r = risultato.value;
  const sommaPesi = p ? p.pesi.reduce((s, x) => s + x.peso, 0) : 0;

  return (
    <Modal titolo={t('rev.pesi.titolo')} descrizione={t('rev.pesi.desc')} onClose={onClose} larghezza={760}>
      <div class="revisione" data-testid="revisione">
        {p === null ? (
          <p class="nota">{t('home.caricamento')}</p>
        ) : p.pesi.length === 0 ? (
          <p class="nota">{t('rev.pesi.nessuna')}</p>
        ) : (
          <>
            <p class={`rev-stato ${p.calcolabile ? '' : 'rev-stato-blocco'}`} data-testid="rev-stato">
              {p.calcolabile
                ? t('rev.pesi.ok')
                : tPlurale(
                    'rev.pesi.blocco',
                    p.vociNonClassificate,
                    UiFormat.eur(p.totaleNonClassificato),
                    UiFormat.eur(p.totaleLavori),
                  )}
            </p>
            <table class="tabella rev-pesi" data-testid="rev-pesi">
              <thead>
                <tr>
                  <th>{t('computo.col.tol')}</th>
                  <th>{t('pref.tol.col.lavorazione')}</th>
                  <th class="numero">{t('doc.col.importo')}</th>
                  <th class="numero">{t('rev.pesi.col.peso')}</th>
                </tr>
              </thead>
              <tbody>
                {p.pesi.map((x) => (
                  <tr key={x.tol} data-tol={x.tol}>
                    <td>{x.tol}</td>
                    <td>{nomeTol(x.tol, linguaAttiva.value)}</td>
                    <td class="numero">{UiFormat.eur(x.importo)}</td>
                    <td class="numero">{`${UiFormat.num(x.peso, 2)} %`}</td>
                  </tr>
                ))}
                <tr class="rev-totale">
                  <td />
                  <td>{t('rev.pesi.classificato')}</td>
                  <td class="numero">{UiFormat.eur(p.totaleClassificato)}</td>
                  <td class="numero">{`${UiFormat.num(sommaPesi, 2)} %`}</td>
                </tr>
              </tbody>
            </table>
            <label class="campo">
              <span>{t('rev.pesi.sicurezza')}</span>
              <select
                name="rev-sicurezza"
                value={modo.value}
                onChange={(e) => {
                  modo.value = e.currentTarget.value as ModoSicurezza;
                  risultato.value = null;
                }}
              >
                <option value="pervoce">{t('rev.pesi.sic.pervoce')}</option>
                <option value="proporzionale">{t('rev.pesi.sic.proporzionale')}</option>
              </select>
            </label>
            {p.totaleSicurezza !== 0 && (
              <p class="nota">
                {t('rev.pesi.sic.quanto', UiFormat.eur(p.totaleSicurezza))}
                {t('rev.pesi.sic.nota')}
              </p>
            )}
            {p.totaleRifiutiScorporati !== 0 && (
              <p class="nota">{t('rev.pesi.rifiuti', UiFormat.eur(p.totaleRifiutiScorporati))}</p>
            )}
            <p class="nota">{t('rev.pesi.nota')}</p>

            {projectId && (
              <section class="rev-sal">
                <h3>{t('rev.sal.titolo')}</h3>
                <p class="nota">{t('rev.sal.desc')}</p>
                {sal.value.length > 0 && (
                  <label class="campo">
                    <span>{t('rev.sal.daSal')}</span>
                    <select
                      name="rev-sal"
                      value={salScelto.value}
                      onChange={(e) => void scegliSal(e.currentTarget.value)}
                    >
                      <option value="">{t('rev.sal.daSal.scegli')}</option>
                      {sal.value.map((s) => (
                        <option key={s.id} value={s.id}>
                          {t('rev.sal.daSal.voce', s.numero, s.data ? scriviData(s.data) : '—', UiFormat.eur(s.importo))}
                        </option>
                      ))}
                    </select>
                  </label>
                )}
                <div class="rev-campi">
                  <label class="campo rev-mesi">
                    <span>{t('rev.sal.mesi')}</span>
                    <input
                      type="text"
                      name="rev-mesi"
                      placeholder={scriviMese('2026-06')}
                      value={mesi.value}
                      onInput={(e) => (mesi.value = e.currentTarget.value)}
                    />
                  </label>
                  <label class="campo">
                    <span>{t('rev.sal.importo')}</span>
                    <NumberInput
                      name="rev-importo"
                      centesimi
                      consentiVuoto
                      value={importo.value}
                      onChange={(n) => (importo.value = n)}
                    />
                  </label>
                  <button
                    type="button"
                    class="btn btn-primary"
                    disabled={calcolando.value || !p.calcolabile}
                    onClick={() => void calcola()}
                  >
                    {calcolando.value ? t('home.caricamento') : t('rev.sal.calcola')}
                  </button>
                </div>
                <label class="campo-check">
                  <input
                    type="checkbox"
                    name="rev-espungi"
                    checked={espungi.value}
                    onChange={(e) => {
                      espungi.value = e.currentTarget.checked;
                      risultato.value = null;
                    }}
                  />
                  <span>{t('rev.sal.espungi')}</span>
                </label>
                <p class="nota">{t('rev.sal.mesi.nota', scriviMese('2026-06'))}</p>
                {avvisi.value.map((a) => (
                  <p key={a} class="nota-warn rev-avviso">
                    {testoRevisione(a)}
                  </p>
                ))}
                {r?.ostacolo && <p class="rev-ostacolo">{testoRevisione(r.ostacolo)}</p>}
                {r?.calcolo && (
                  <div class="rev-esito" data-testid="rev-esito">
                    <dl>
                      <dt>{t('rev.sal.ismo', scriviMese(r.meseBase))}</dt>
                      <dd>{UiFormat.num(r.calcolo.isMo, 4)}</dd>
                      <dt>{t('rev.sal.ispx', r.mesiRilevazione.map((m) => scriviMese(m)).join(' · '))}</dt>
                      <dd>{UiFormat.num(r.calcolo.isPx, 4)}</dd>
                      <dt>{t('rev.sal.coeff')}</dt>
                      <dd>{`${UiFormat.num(r.calcolo.coefficiente * 100, 2)}%`}</dd>
                      <dt>{t('rev.sal.eccedenza')}</dt>
                      <dd>{`${UiFormat.num(r.calcolo.eccedenza * 100, 2)}%`}</dd>
                      <dt class="rev-totale">{t('rev.sal.revisionale')}</dt>
                      <dd class="rev-totale">{UiFormat.eur(r.calcolo.salRevisionale)}</dd>
                    </dl>
                    {!r.calcolo.oltreSoglia && <p class="nota">{t('rev.sal.sottoSoglia')}</p>}
                    {r.tolEspunte.length > 0 && <p class="nota">{t('rev.sal.espunte', r.tolEspunte.join(', '))}</p>}
                    <div class="modal-piede">
                      <button type="button" class="btn" disabled={stampando.value} onClick={() => void stampa('pdf')}>
                        {t('rev.sal.stampaPdf')}
                      </button>
                      <button type="button" class="btn" disabled={stampando.value} onClick={() => void stampa('docx')}>
                        {t('rev.sal.stampaDocx')}
                      </button>
                    </div>
                  </div>
                )}
              </section>
            )}
          </>
        )}
      </div>
    </Modal>
  );
}
