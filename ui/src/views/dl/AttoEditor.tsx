// The editor of one act: kind, date, subject, body and the contents of its kind, with the legal
// terms and the prescribed contents it checks. Every change is merged into the copy on screen
// and the whole act is saved (texts when the field is left, numbers when committed, dates and
// the kind at each change). The checks only inform: nothing is refused.
import { useSignal } from '@preact/signals';
import { AutoTextarea } from '../../components/AutoTextarea';
import { Avviso } from '../../components/Avviso';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { DlAtto } from '../../lib/tipi';
import {
  chiaveCorpo,
  chiaveTitolo,
  giorniTra,
  gradoCompletezza,
  inputDi,
  mancanti,
  tipiDelLato,
  type LatoAtti,
} from './atti';
import { CampoData, CampoNumero } from './campi';
import { tPlurale } from '../../lib/testi';

interface Props {
  atto: DlAtto;
  lato: LatoAtti;
  /** Receives the copy on screen after each change. */
  onCambiato: (a: DlAtto) => void;
}

type ChiaveTesto =
  | 'oggetto' | 'corpo' | 'sospStato' | 'sospConsistenza' | 'sinStato' | 'sinCause' | 'sinNegligenza'
  | 'sinRegole' | 'sinCautele' | 'risStima' | 'risAddebiti' | 'risDocumenti' | 'proEsito' | 'riaFatto'
  | 'riaRagioni' | 'riaAtto';
type ChiaveData = 'data' | 'sinDenuncia' | 'risTermine' | 'proDetermina';
type ChiaveNumero = 'importo' | 'proGiorniChiesti' | 'proGiorniConcessi' | 'riaMaggioriOneri' | 'riaDanni' | 'riaAltro';
const GIORNI: readonly ChiaveNumero[] = ['proGiorniChiesti', 'proGiorniConcessi'];

const SIN: readonly [ChiaveTesto, string][] = [
  ['sinStato', 'dl.sin.a'],
  ['sinCause', 'dl.sin.b'],
  ['sinNegligenza', 'dl.sin.c'],
  ['sinRegole', 'dl.sin.d'],
  ['sinCautele', 'dl.sin.e'],
];

export function AttoEditor({ atto, lato, onCambiato }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const copia = useSignal(atto);
  // Whole-record saves go out in order: an older copy must never land after a newer one.
  const inSequenza = useInSequenza();
  const a = copia.value;

  const cambia = (parte: Partial<DlAtto>) => {
    copia.value = { ...copia.value, ...parte };
    onCambiato(copia.value);
  };

  // Each save sends the copy as it stands when its turn comes, so that it carries the kind and body
  // a change of kind queued before it brought.
  const salva = async (parte: Partial<DlAtto> = {}) => {
    cambia(parte);
    try {
      await inSequenza(() => UiApi.updateDlAtto(atto.id, inputDi(copia.value)));
    } catch (e) {
      erroreToast(e);
    }
  };

  // The kind is changed by the program, which also decides whether the body follows it. The change
  // waits behind the saves on their way, which carry the kind they were made with.
  const cambiaTipo = async (select: HTMLSelectElement) => {
    const tipo = select.value;
    try {
      await inSequenza(async () => {
        const nuovo = await UiApi.cambiaTipoDlAtto(atto.id, tipo);
        cambia({ tipo: nuovo.tipo, corpo: nuovo.corpo });
      });
    } catch (e) {
      select.value = copia.value.tipo;
      erroreToast(e);
    }
  };

  const testo = (chiave: ChiaveTesto, etichetta: string, segnaposto?: string, riga = false) => (
    <label class="campo">
      <span>{t(etichetta)}</span>
      {riga ? (
        <input
          type="text"
          name={chiave}
          placeholder={segnaposto && t(segnaposto)}
          value={a[chiave]}
          onInput={(e) => cambia({ [chiave]: e.currentTarget.value })}
          onBlur={() => void salva()}
        />
      ) : (
        <AutoTextarea
          name={chiave}
          placeholder={segnaposto && t(segnaposto)}
          value={a[chiave]}
          onInput={(e) => cambia({ [chiave]: e.currentTarget.value })}
          onBlur={() => void salva()}
        />
      )}
    </label>
  );

  const data = (chiave: ChiaveData, etichetta: string) => (
    <CampoData name={chiave} etichetta={etichetta} value={a[chiave]} onSalva={(v) => void salva({ [chiave]: v })} />
  );

  const numero = (chiave: ChiaveNumero, etichetta: string, aiuto?: string) => (
    <CampoNumero
      name={chiave}
      etichetta={etichetta}
      value={a[chiave]}
      giorni={GIORNI.includes(chiave)}
      importo={!GIORNI.includes(chiave)}
      aiuto={aiuto}
      onSalva={(v) => void salva({ [chiave]: v })}
    />
  );

  // A day count against its legal term: `entro` tells whether the days keep to it.
  const termine = (
    giorni: number | null,
    entro: (g: number) => boolean,
    fuori: 'warn' | 'danger',
    chiavi: { ok: string; no: string; regola: string },
  ) =>
    giorni !== null && (
      <Avviso
        grado={entro(giorni) ? 'sage' : fuori}
        titolo={tPlurale(entro(giorni) ? chiavi.ok : chiavi.no, giorni)}
        testo={t(chiavi.regola)}
      />
    );

  const completezza = (testi: readonly string[], chiavi: { completo: string; mancante: string }) => {
    const mancano = mancanti(testi);
    return mancano === 0 ? (
      <Avviso grado="sage" titolo={t(`${chiavi.completo}.tit`)} testo={t(chiavi.completo)} />
    ) : (
      <Avviso
        grado={gradoCompletezza(mancano, testi.length)}
        titolo={t(`${chiavi.mancante}.tit`, mancano)}
        testo={t(chiavi.mancante)}
      />
    );
  };

  const corpo = chiaveCorpo(a.tipo);
  const sommaRiserva = a.riaMaggioriOneri + a.riaDanni + a.riaAltro;

  return (
    <section class="card dl-cert-editor dl-atto-editor" data-atto={a.id}>
      <h2 class="card-titolo">
        {t(chiaveTitolo(a.tipo))} <span class="nota">· {t('dl.autosalva')}</span>
      </h2>
      <label class="campo">
        <span>{t('dl.atto.tipo')}</span>
        {/* Named by its own attribute too: the chosen option's text would otherwise join the label's. */}
        <select
          name="tipo"
          aria-label={t('dl.atto.tipo')}
          value={a.tipo}
          onChange={(e) => void cambiaTipo(e.currentTarget)}
        >
          {tipiDelLato(lato).map((k) => (
            <option key={k} value={k}>
              {t(chiaveTitolo(k))}
            </option>
          ))}
        </select>
      </label>
      {data('data', 'dl.atto.data')}
      {testo('oggetto', 'dl.atto.oggetto', 'dl.atto.oggetto.ph', true)}
      {testo('corpo', corpo, `${corpo}.ph`)}

      {(a.tipo === 'atto_sottomissione' || a.tipo === 'atto_aggiuntivo') &&
        numero('importo', 'dl.importo', 'dl.importo.aiuto')}

      {a.tipo === 'sospensione' && (
        <>
          {testo('sospStato', 'dl.sosp.stato', 'dl.sosp.stato.ph')}
          {testo('sospConsistenza', 'dl.sosp.consistenza', 'dl.sosp.consistenza.ph')}
          {completezza([a.corpo, a.sospStato, a.sospConsistenza], { completo: 'dl.sosp.completo', mancante: 'dl.sosp.mancante' })}
        </>
      )}

      {a.tipo === 'sinistro' && (
        <>
          {data('sinDenuncia', 'dl.sin.denuncia')}
          {termine(giorniTra(a.data, a.sinDenuncia), (g) => g <= 5, 'danger', {
            ok: 'dl.sin.denuncia.inTempo',
            no: 'dl.sin.denuncia.tardi',
            regola: 'dl.sin.denuncia.regola',
          })}
          {SIN.map(([chiave, etichetta]) => testo(chiave, etichetta))}
          {completezza(SIN.map(([chiave]) => a[chiave]), { completo: 'dl.sin.completo', mancante: 'dl.sin.mancante' })}
        </>
      )}

      {a.tipo === 'relazione_risoluzione' && (
        <>
          {testo('risStima', 'dl.ris.stima', 'dl.ris.stima.ph')}
          {numero('importo', 'dl.ris.importo', 'dl.ris.stima.ph')}
          {testo('risAddebiti', 'dl.ris.addebiti', 'dl.ris.addebiti.ph')}
          {testo('risDocumenti', 'dl.ris.documenti', 'dl.ris.documenti.ph')}
          {data('risTermine', 'dl.ris.termine')}
          {termine(giorniTra(a.data, a.risTermine), (g) => g >= 15, 'danger', {
            ok: 'dl.ris.termine.ok',
            no: 'dl.ris.termine.corto',
            regola: 'dl.ris.termine.regola',
          })}
        </>
      )}

      {a.tipo === 'proroga' && (
        <>
          {numero('proGiorniChiesti', 'dl.pro.chiesti')}
          {numero('proGiorniConcessi', 'dl.pro.concessi')}
          {a.proGiorniConcessi > 0 && <p class="nota">{tPlurale('dl.pro.effetto', a.proGiorniConcessi)}</p>}
          {data('proDetermina', 'dl.pro.determina')}
          {termine(giorniTra(a.data, a.proDetermina), (g) => g <= 30, 'warn', {
            ok: 'dl.pro.termine.ok',
            no: 'dl.pro.termine.tardi',
            regola: 'dl.pro.termine.regola',
          })}
          {testo('proEsito', 'dl.pro.esito', 'dl.pro.esito.ph')}
        </>
      )}

      {a.tipo === 'riserva' && (
        <>
          {testo('riaFatto', 'dl.ria.fatto', 'dl.ria.fatto.ph')}
          {testo('riaRagioni', 'dl.ria.ragioni', 'dl.ria.ragioni.ph')}
          {testo('riaAtto', 'dl.ria.atto', 'dl.ria.atto.ph', true)}
          <h3 class="dl-atto-somme">{t('dl.ria.somme')}</h3>
          {numero('riaMaggioriOneri', 'dl.ria.maggioriOneri')}
          {numero('riaDanni', 'dl.ria.danni')}
          {numero('riaAltro', 'dl.ria.altro')}
          {sommaRiserva > 0 ? (
            <Avviso grado="sage" titolo={t('dl.ria.quantificata', UiFormat.eur(sommaRiserva))} testo={t('dl.ria.regola')} />
          ) : (
            <Avviso grado="danger" titolo={t('dl.ria.nonQuantificata')} testo={t('dl.ria.regola')} />
          )}
          <Avviso grado="warn" titolo={t('dl.ria.nonSono.tit')} testo={t('dl.ria.nonSono.testo')} />
        </>
      )}
    </section>
  );
}
