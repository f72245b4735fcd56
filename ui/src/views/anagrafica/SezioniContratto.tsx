// Advance payment and tender discount, guarantee retention, guarantee and price revision: the contract's parts of the
// identifying data. The amounts take effect when their field is left. The retention is the
// public one until the project sets its own (a private contract's clause, 0 for none).
import { NumberInput } from '../../components/NumberInput';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import { RITENUTE_PCT } from '../contabilita/certificato';
import { CampoTesto } from './CampoTesto';
import { Sezione } from './Sezione';
import { useRegimeRevisione } from './useRegimeRevisione';
import type { CambiaValori, ValoriAnagrafica } from './valori';

interface Props {
  valori: ValoriAnagrafica;
  cambia: CambiaValori;
}

export function SezioniContratto({ valori, cambia }: Props) {
  const t = useLingua();
  const regime = useRegimeRevisione(valori.avvioProcedura);
  const metodoC = valori.metodologiaRevisione === 'C';
  return (
    <>
      <Sezione titolo={t('anag.sez.anticipazione')} id="anticipazione">
        <label class="campo anag-numero">
          <span>{t('anag.anticipazione')}</span>
          <NumberInput value={valori.anticipazionePct} onCommit={(v) => cambia({ anticipazionePct: v ?? 0 })} />
        </label>
        <p class="nota">{t('anag.anticipazione.aiuto')}</p>
        <label class="campo anag-numero">
          <span>{t('anag.ribasso')}</span>
          <NumberInput
            name="ribassoPct"
            value={valori.ribassoPct}
            minimo={0}
            massimo={100}
            decimaliMassimi={5}
            onCommit={(v) => cambia({ ribassoPct: v ?? 0 })}
          />
        </label>
        <label class="spunta">
          <input
            type="checkbox"
            name="manodoperaSenzaRibasso"
            checked={valori.manodoperaSenzaRibasso}
            onChange={(e) => cambia({ manodoperaSenzaRibasso: e.currentTarget.checked })}
          />
          <span>
            {t('anag.manodoperaSenzaRibasso')}
            <span class="nota anag-aiuto">{t('anag.ribasso.aiuto')}</span>
          </span>
        </label>
        <label class="spunta">
          <input type="checkbox" name="pnrr" checked={valori.pnrr} onChange={(e) => cambia({ pnrr: e.currentTarget.checked })} />
          <span>
            {t('anag.pnrr')}
            <span class="nota anag-aiuto">{t('anag.pnrr.aiuto')}</span>
          </span>
        </label>
        <label class="campo anag-numero">
          <span>{t('anag.economia.speseGenerali')}</span>
          <NumberInput
            name="economiaSpeseGeneraliPct"
            value={valori.economiaSpeseGeneraliPct}
            minimo={0}
            massimo={100}
            onCommit={(v) => cambia({ economiaSpeseGeneraliPct: v ?? 15 })}
          />
        </label>
        <label class="campo anag-numero">
          <span>{t('anag.economia.utile')}</span>
          <NumberInput
            name="economiaUtilePct"
            value={valori.economiaUtilePct}
            minimo={0}
            massimo={100}
            onCommit={(v) => cambia({ economiaUtilePct: v ?? 10 })}
          />
        </label>
        <p class="nota">{t('anag.economia.aiuto')}</p>
      </Sezione>
      <Sezione titolo={t('anag.sez.ritenuta')} id="ritenuta">
        <div class="due-colonne">
          <label class="campo anag-numero">
            <span>{t('anag.ritenuta')}</span>
            <NumberInput
              name="ritenutaPct"
              value={valori.ritenutaPct}
              consentiVuoto
              minimo={0}
              massimo={100}
              placeholder={UiFormat.cifra(RITENUTE_PCT, 'aliquota')}
              onCommit={(v) => cambia({ ritenutaPct: v })}
            />
          </label>
          <CampoTesto chiave="ritenutaRif" etichetta={t('anag.ritenuta.rif')} valori={valori} cambia={cambia} />
        </div>
        <p class="nota">{t('anag.ritenuta.aiuto')}</p>
      </Sezione>
      <Sezione titolo={t('anag.sez.garanzia')} id="garanzia">
        <label class="campo anag-numero">
          <span>{t('anag.garanzia')}</span>
          <NumberInput value={valori.garanziaImporto} centesimi onCommit={(v) => cambia({ garanziaImporto: v ?? 0 })} />
        </label>
        <p class="nota">{t('anag.garanzia.aiuto')}</p>
      </Sezione>
      <Sezione titolo={t('anag.rev.titolo')} id="revisione">
        <div class="tre-colonne">
          <CampoTesto chiave="avvioProcedura" tipo="date" etichetta={t('anag.rev.avvio')} valori={valori} cambia={cambia} />
          <CampoTesto chiave="meseAggiudicazione" tipo="month" etichetta={t('anag.rev.mese')} valori={valori} cambia={cambia} />
          <label class="campo">
            <span>{t('anag.rev.metodo')}</span>
            <select
              name="metodologiaRevisione"
              value={valori.metodologiaRevisione}
              onChange={(e) => cambia({ metodologiaRevisione: e.currentTarget.value })}
            >
              <option value="B">{t('anag.rev.metodo.b')}</option>
              <option value="C">{t('anag.rev.metodo.c')}</option>
            </select>
          </label>
        </div>
        <p class="nota">{t(metodoC ? 'anag.rev.metodo.cNota' : 'anag.rev.metodo.bNota')}</p>
        <p class="nota anag-regime" data-testid="regime">
          {t(regime.value.chiave, regime.value.dal ?? '')}
        </p>
      </Sezione>
    </>
  );
}
