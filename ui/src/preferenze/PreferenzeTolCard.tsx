// The ISTAT index archive: its state, the download from ISTAT, the twenty values of one month and
// the corrections by hand. A field left without a change sends nothing: storing the shown value
// would turn an ISTAT value into one by hand that no later download updates. An index is a
// number above zero: anything else is refused in the field, and an emptied field keeps its value.
// A month the archive lacks in part (no connection, or ISTAT not yet complete) shows an empty
// field for each missing category, so that the user can type its value from the publication;
// the values typed by hand say so in the source column.
import { useSignal } from '@preact/signals';
import { MeseInput } from '../components/MeseInput';
import { NumberInput } from '../components/NumberInput';
import { useCaricamento } from '../hooks/useCaricamento';
import { useErroreToast } from '../hooks/useErroreToast';
import { useLingua } from '../hooks/useLingua';
import { useToast } from '../hooks/useToast';
import { UiApi } from '../lib/api';
import { UiFormat } from '../lib/formati';
import { linguaAttiva, tPlurale } from '../lib/testi';
import type { IndiceTol, IndiciTolMese, IndiciTolStato } from '../lib/tipi';
import { nomeTol, TolCategorie } from '../lib/tolCategorie';
import { Card } from './Card';

const FORMA_MESE = /^\d{4}-\d{2}$/;

type RigaMese = IndiceTol | { tol: number; valore: null; fonte: null };

/** The month's values, and an empty row for every category it lacks, in the categories' order. */
function righeMese(v: IndiciTolMese): RigaMese[] {
  const mancanti: RigaMese[] = TolCategorie.numeri
    .filter((n) => !v.valori.some((x) => x.tol === n))
    .map((tol) => ({ tol, valore: null, fonte: null }));
  return [...v.valori, ...mancanti].sort((a, b) => a.tol - b.tol);
}

export function PreferenzeTolCard() {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const stato = useSignal<IndiciTolStato | null>(null);
  const inCorso = useSignal(false);
  const mese = useSignal('');
  const vista = useSignal<IndiciTolMese | null>(null);

  useCaricamento(() => UiApi.indiciTolStato(), { applica: (s) => (stato.value = s), errore: false });

  async function caricaMese(testo: string) {
    if (!FORMA_MESE.test(testo)) {
      vista.value = null;
      return;
    }
    try {
      const v = await UiApi.indiciTolMese(testo);
      // A late answer for a month no longer in the field is dropped.
      if (mese.peek() === testo) vista.value = v;
    } catch {
      if (mese.peek() === testo) vista.value = null;
    }
  }

  function cambiaMese(testo: string) {
    mese.value = testo;
    void caricaMese(testo);
  }

  async function scarica() {
    inCorso.value = true;
    try {
      const esito = await UiApi.indiciTolScarica();
      stato.value = esito.stato;
      await caricaMese(mese.peek());
      toast(t('pref.tol.fatto', tPlurale('pref.tol.valori', esito.lette), tPlurale('pref.tol.fatto.nuovi', esito.scritte)), 'success');
    } catch (messaggio) {
      erroreToast(messaggio);
    } finally {
      inCorso.value = false;
    }
  }

  async function cambia(azione: () => Promise<IndiciTolStato>) {
    try {
      stato.value = await azione();
      await caricaMese(mese.peek());
    } catch (messaggio) {
      erroreToast(messaggio);
    }
  }

  function lascia(v: RigaMese, valore: number | null) {
    if (valore === null || valore === v.valore) return;
    const m = vista.peek()?.mese;
    if (m !== undefined) void cambia(() => UiApi.indiciTolAMano(m, v.tol, valore));
  }

  function rimetti(v: RigaMese) {
    const m = vista.peek()?.mese;
    if (m !== undefined) void cambia(() => UiApi.indiciTolAManoTogli(m, v.tol));
  }

  const s = stato.value;
  const v = vista.value;
  const pieno = s !== null && s.righe > 0;
  return (
    <Card titolo={t('pref.tol.titolo')} id="tol">
      <p class="nota">{t('pref.tol.desc')}</p>
      <div class="riga-bottoni pref-indici-riga">
        <button type="button" class="btn" name="scaricaIndiciTol" disabled={inCorso.value} onClick={() => void scarica()}>
          {inCorso.value ? t('pref.tol.lavoro') : t('pref.tol.scarica')}
        </button>
        <span class="nota" data-testid="stato-tol">
          {pieno
            ? t('pref.tol.stato', s.dal, s.al, tPlurale('pref.tol.stato.mesi', s.mesiCompleti), tPlurale('pref.tol.valori', s.righe))
            : t('pref.tol.vuoto')}
        </span>
      </div>
      {pieno && (
        <p class="nota" data-testid="base-tol">
          {t('pref.tol.base', s.base)} · {t('pref.tol.quando', UiFormat.dataOra(s.aggiornatoIl, 'medium'))}
        </p>
      )}
      <div class="riga-bottoni">
        <label class="nota" for="mese-tol">
          {t('pref.tol.vedi')}
        </label>
        <MeseInput id="mese-tol" name="meseTol" value={mese.value || null} onChange={(m) => cambiaMese(m ?? '')} />
        {v && !v.completo && <span class="nota-warn">{t('pref.tol.incompleto')}</span>}
      </div>
      {v && !v.completo && (
        <p class="nota" data-testid="tol-a-mano">
          {t('pref.tol.incompleto.aMano')}
        </p>
      )}
      {v && (v.valori.length > 0 || !v.completo) && (
        <table class="tabella pref-tol-tabella" data-testid="mese-tol">
          <thead>
            <tr>
              <th>{t('pref.tol.col.tol')}</th>
              <th>{t('pref.tol.col.lavorazione')}</th>
              <th>{t('pref.tol.col.indice')}</th>
              <th>{t('pref.tol.col.fonte')}</th>
            </tr>
          </thead>
          <tbody>
            {righeMese(v).map((r) => (
              <tr key={`${v.mese}-${r.tol}-${r.valore}-${r.fonte}`} data-tol={r.tol} data-fonte={r.fonte ?? 'manca'}>
                <td>{r.tol}</td>
                <td>{nomeTol(r.tol, linguaAttiva.value)}</td>
                <td>
                  <NumberInput
                    name={`indice-${r.tol}`}
                    decimali={1}
                    raggruppa={false}
                    consentiVuoto
                    minimo={0}
                    minimoEscluso
                    value={r.valore}
                    onCommit={(n) => lascia(r, n)}
                  />
                </td>
                <td>
                  {r.fonte === 'mano' ? (
                    <span class="pref-tol-mano">
                      <span class="nota">{t('pref.tol.fonte.mano')}</span>{' '}
                      <button type="button" class="btn btn-sm" onClick={() => rimetti(r)}>
                        {t('pref.tol.rimetti')}
                      </button>
                    </span>
                  ) : r.fonte === null ? (
                    <span class="nota-warn">{t('pref.tol.fonte.manca')}</span>
                  ) : (
                    'ISTAT'
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <p class="nota">{t('pref.tol.nota')}</p>
    </Card>
  );
}
