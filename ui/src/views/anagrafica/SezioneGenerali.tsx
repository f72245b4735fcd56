import { IvaSelect } from '../../components/IvaSelect';
import { useLingua } from '../../hooks/useLingua';
import type { StatoProgetto } from '../../lib/tipi';
import { CampoTesto } from './CampoTesto';
import { Sezione } from './Sezione';
import type { CambiaValori, ValoriAnagrafica } from './valori';

interface Props {
  valori: ValoriAnagrafica;
  cambia: CambiaValori;
}

const STATI: readonly StatoProgetto[] = ['bozza', 'in_corso', 'concluso'];

/** Name, client and place; then the VAT rate and the state of the project. */
export function SezioneGenerali({ valori, cambia }: Props) {
  const t = useLingua();
  return (
    <>
      <Sezione titolo={t('anag.sez.generali')} id="generali">
        <CampoTesto chiave="name" etichetta={t('anag.nome')} segnaposto={t('anag.nome.ph')} valori={valori} cambia={cambia} />
        <div class="due-colonne">
          <CampoTesto chiave="client" etichetta={t('anag.cliente')} valori={valori} cambia={cambia} />
          <CampoTesto chiave="location" etichetta={t('anag.ubicazione')} valori={valori} cambia={cambia} />
        </div>
      </Sezione>
      <Sezione titolo={t('anag.sez.iva')} id="iva">
        <div class="due-colonne">
          <label class="campo">
            <span>{t('anag.iva')}</span>
            <IvaSelect value={valori.ivaDefault} onChange={(ivaDefault) => cambia({ ivaDefault })} />
          </label>
          <label class="campo">
            <span>{t('anag.stato')}</span>
            <select
              name="status"
              value={valori.status}
              onChange={(e) => cambia({ status: e.currentTarget.value as StatoProgetto })}
            >
              {STATI.map((s) => (
                <option value={s}>{t(`stato.${s}`)}</option>
              ))}
            </select>
          </label>
        </div>
      </Sezione>
    </>
  );
}
