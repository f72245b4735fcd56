import { AutoTextarea } from '../../components/AutoTextarea';
import { useLingua } from '../../hooks/useLingua';
import { profiloMostraCampo } from '../../stores/profilo';
import { CampoTesto } from './CampoTesto';
import { Sezione } from './Sezione';
import type { CambiaValori, ValoriAnagrafica } from './valori';

interface Props {
  valori: ValoriAnagrafica;
  cambia: CambiaValori;
}

/** The parties and codes that head the project's documents. */
export function SezioneDocumenti({ valori, cambia }: Props) {
  const t = useLingua();
  return (
    <Sezione titolo={t('anag.sez.documenti')} id="documenti">
      <CampoTesto chiave="ente" etichetta={t('anag.ente')} segnaposto={t('anag.ente.ph')} valori={valori} cambia={cambia} />
      <CampoTesto chiave="oggetto" etichetta={t('anag.oggetto')} segnaposto={t('anag.oggetto.ph')} valori={valori} cambia={cambia} />
      {profiloMostraCampo(valori.profilo, 'cup') && (
        <div class="due-colonne">
          <CampoTesto chiave="cup" etichetta="CUP" valori={valori} cambia={cambia} />
          <CampoTesto chiave="cig" etichetta="CIG / SMARTCIG" valori={valori} cambia={cambia} />
        </div>
      )}
      <div class="due-colonne">
        <CampoTesto chiave="rup" etichetta="RUP" valori={valori} cambia={cambia} />
        <CampoTesto chiave="tecnico" etichetta={t('anag.tecnico')} valori={valori} cambia={cambia} />
      </div>
      <label class="campo">
        <span>{t('anag.esecutore')}</span>
        <AutoTextarea
          name="esecutore"
          class="anag-esecutore"
          placeholder={t('anag.esecutore.ph')}
          value={valori.esecutore}
          onInput={(e) => cambia({ esecutore: e.currentTarget.value })}
        />
        <span class="nota">{t('anag.esecutore.aiuto')}</span>
      </label>
    </Sezione>
  );
}
