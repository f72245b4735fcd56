// The data of the selected subcontract with what the summary says of them: the notice period,
// direct payment, the amounts to be paid without discount and, under the contract's tender
// discount, the entrusted shares' discount lines as the SAL tab and the papers show them. Text fields save when left,
// dates and boxes on every change; each save reloads the summary.
import type { ComponentChildren } from 'preact';
import { Avviso } from '../../components/Avviso';
import { DataInput } from '../../components/DataInput';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { Subappalto } from '../../lib/tipi';
import { RigheRibasso } from '../contabilita/RigheRibasso';
import type { StatoSubappalti } from './useSubappalti';
import { tPlurale } from '../../lib/testi';

interface Props {
  subappalto: Subappalto;
  stato: StatoSubappalti;
}

type CampoTesto = 'subappaltatore' | 'contrattoEstremi' | 'autorizzazione';
type CampoData = 'dataTrasmissione' | 'dataInizio';
type CampoFlag = 'piccolaImpresa' | 'inadempimento' | 'suRichiesta';

export function SubappaltoForm({ subappalto: s, stato: { elenco, quadro, ricaricaQuadro } }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const inSequenza = useInSequenza();
  const q = quadro.value.find((x) => x.id === s.id);

  const cambia = (nuovo: Subappalto) => (elenco.value = elenco.value.map((x) => (x.id === nuovo.id ? nuovo : x)));

  const salva = async (nuovo: Subappalto) => {
    cambia(nuovo);
    const { id, projectId: _p, posizione: _n, ...input } = nuovo;
    try {
      await inSequenza(() => UiApi.updateSubappalto(id, input));
    } catch (e) {
      erroreToast(e);
      return;
    }
    await ricaricaQuadro();
  };

  const testo = (campo: CampoTesto, etichetta: string) => (
    <label class="sub-campo">
      <span>{t(etichetta)}</span>
      <input
        type="text"
        value={s[campo]}
        onInput={(e) => cambia({ ...s, [campo]: e.currentTarget.value })}
        onBlur={() => void salva(s)}
      />
    </label>
  );
  const data = (campo: CampoData, etichetta: string) => (
    <label class="sub-campo">
      <span>{t(etichetta)}</span>
      <DataInput value={s[campo]} onChange={(v) => void salva({ ...s, [campo]: v })} />
    </label>
  );
  const flag = (campo: CampoFlag, etichetta: string, aiuto: string) => (
    <div class="sub-flag">
      <label class="spunta">
        <input type="checkbox" checked={s[campo]} onChange={(e) => void salva({ ...s, [campo]: e.currentTarget.checked })} />
        <span>{t(etichetta)}</span>
      </label>
      <p class="nota">{t(aiuto)}</p>
    </div>
  );
  const totale = (etichetta: string, valore: number, grande = false): ComponentChildren => (
    <tr class={grande ? 'sub-totale-grande' : ''}>
      <td>{t(etichetta)}</td>
      <td class="numero">{UiFormat.eur(valore)}</td>
    </tr>
  );

  return (
    <>
      <h2>{t('sub.tit')}</h2>
      {testo('subappaltatore', 'sub.f.subappaltatore')}
      {testo('contrattoEstremi', 'sub.f.contratto')}
      <div class="sub-date">
        {data('dataTrasmissione', 'sub.f.trasmissione')}
        {data('dataInizio', 'sub.f.inizio')}
      </div>
      {q && q.preavviso !== null && (
        <Avviso
          grado={q.preavvisoCorto ? 'danger' : 'sage'}
          titolo={tPlurale(q.preavvisoCorto ? 'sub.preavviso.corto' : 'sub.preavviso.ok', q.preavviso)}
          testo={t('sub.preavviso.regola')}
        />
      )}
      <h3>{t('sub.diretto.tit')}</h3>
      {flag('piccolaImpresa', 'sub.f.piccola', 'sub.f.piccola.aiuto')}
      {flag('inadempimento', 'sub.f.inadempimento', 'sub.f.inadempimento.aiuto')}
      {flag('suRichiesta', 'sub.f.suRichiesta', 'sub.f.suRichiesta.aiuto')}
      {q && q.diretto !== '' && (
        <Avviso grado="warn" titolo={t('sub.diretto.dovuto')} testo={`${t(q.diretto)} ${t('sub.diretto.regola')}`} />
      )}
      {testo('autorizzazione', 'sub.f.autorizzazione')}
      <h3>{t('sub.voci.tit')}</h3>
      <p class="nota">{t('sub.voci.aiuto')}</p>
      {q && q.voci > 0 && (
        <table class="sub-totali">
          <tbody>
            {totale('sub.tot.affidato', q.affidato)}
            {totale('sub.tot.sicurezza', q.sicurezza)}
            {totale('sub.tot.manodopera', q.manodopera)}
            {totale('sub.tot.senzaRibasso', q.senzaRibasso, true)}
          </tbody>
        </table>
      )}
      {q && q.voci > 0 && q.ribasso && q.importi && (
        <div class="sub-ribasso" data-sub-ribasso>
          <RigheRibasso ribasso={q.ribasso} importi={q.importi} />
        </div>
      )}
      {q && q.senzaRibasso > 0 && (
        <Avviso grado="warn" titolo={t('sub.c12.tit', UiFormat.eur(q.senzaRibasso))} testo={t('sub.c12.regola')} />
      )}
    </>
  );
}
