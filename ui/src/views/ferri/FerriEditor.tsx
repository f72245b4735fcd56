// The editor of one reinforcement-bar and volume list: its title, the rows and the two totals.
// Every change shows at once and is sent without waiting; a failure says so and keeps the change.
import { NumberInput } from '../../components/NumberInput';
import { TestoInput } from '../../components/TestoInput';
import { TitoloLista } from '../../components/SchedaListe';
import { useVociLista } from '../../components/useVociLista';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { FerriLista, FerroVoce, FerroVoceInput } from '../../lib/tipi';
import { risultato, totaliFerri } from './calcoliFerri';

interface Props {
  lista: FerriLista;
  onRinominata: (lista: FerriLista) => void;
}

function inputDi(v: FerroVoce): FerroVoceInput {
  const { tipo, descrizione, numero, diametro, dim1, dim2, dim3 } = v;
  return { tipo, descrizione, numero, diametro, dim1, dim2, dim3 };
}

/** A new row of `tipo`: a bar starts at 12 mm, a volume has no diameter. */
function nuovaRiga(tipo: 'ferro' | 'volume'): FerroVoceInput {
  return { tipo, descrizione: '', numero: 0, diametro: tipo === 'ferro' ? 12 : 0, dim1: 0, dim2: 0, dim3: 0 };
}

export function FerriEditor({ lista, onRinominata }: Props) {
  const t = useLingua();
  const { voci, aggiungi, cambia, elimina } = useVociLista<FerroVoce, FerroVoceInput>(lista.id, {
    carica: UiApi.listFerriVoci,
    crea: UiApi.createFerroVoce,
    aggiorna: UiApi.updateFerroVoce,
    elimina: UiApi.deleteFerroVoce,
    inputDi,
    conferma: (v) =>
      v.descrizione.trim() !== '' || v.numero !== 0 || v.dim1 !== 0
        ? {
            titolo: t('ferri.riga.elimina.tit', v.descrizione.trim() || t('ferri.riga.questa')),
            testo: t('ferri.riga.elimina.testo'),
            etichettaOk: t('computo.elimina.ok'),
          }
        : null,
  });

  const numero = (v: FerroVoce, campo: 'numero' | 'dim1' | 'dim2' | 'dim3', disabilitato = false) => (
    <NumberInput
      name={campo}
      value={v[campo]}
      disabled={disabilitato}
      raggruppa={false}
      onCommit={(x) => {
        if ((x ?? 0) !== v[campo]) cambia(v, { [campo]: x ?? 0 });
      }}
    />
  );

  const totali = totaliFerri(voci.value);
  return (
    <div class="ferri-lista" data-lista={lista.id}>
      <TitoloLista
        lista={lista}
        placeholder={t('ferri.titolo.ph')}
        predefinito={t('ferri.lista.titolo')}
        onRinominata={onRinominata}
        salva={(titolo) => UiApi.updateFerriLista(lista.id, titolo)}
      />
      <div class="barra-strumenti">
        <button
          type="button"
          class="btn btn-sm"
          name="aggiungi-ferro"
          onClick={() => void aggiungi(nuovaRiga('ferro'))}
        >
          {t('ferri.btn.ferro')}
        </button>
        <button
          type="button"
          class="btn btn-sm"
          name="aggiungi-volume"
          onClick={() => void aggiungi(nuovaRiga('volume'))}
        >
          {t('ferri.btn.volume')}
        </button>
      </div>
      {voci.value.length === 0 ? (
        <p class="nota">{t('ferri.tabella.vuota')}</p>
      ) : (
        <table class="scheda-liste-tabella ferri-tabella">
          <thead>
            <tr>
              <th>{t('ferri.col.tipo')}</th>
              <th>{t('doc.col.descrizione')}</th>
              <th class="destra">{t('ferri.col.n')}</th>
              <th class="destra">{t('ferri.col.diam')}</th>
              <th class="destra">{t('ferri.col.lung')}</th>
              <th class="destra">{t('ferri.col.larg')}</th>
              <th class="destra">{t('ferri.col.alt')}</th>
              <th class="destra">{t('ferri.col.risultato')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {voci.value.map((v) => {
              const ferro = v.tipo === 'ferro';
              return (
                <tr key={v.id} data-voce={v.id}>
                  <td>
                    <select name="tipo" value={v.tipo} onChange={(e) => cambia(v, { tipo: e.currentTarget.value })}>
                      <option value="ferro">{t('ferri.tipo.ferro')}</option>
                      <option value="volume">{t('ferri.tipo.volume')}</option>
                    </select>
                  </td>
                  <td>
                    <TestoInput
                      name="descrizione"
                      value={v.descrizione}
                      onLascia={(testo) => {
                        if (testo !== v.descrizione) return cambia(v, { descrizione: testo });
                      }}
                    />
                  </td>
                  <td>{numero(v, 'numero')}</td>
                  <td>
                    <NumberInput
                      name="diametro"
                      value={v.diametro}
                      decimali={0}
                      disabled={!ferro}
                      onCommit={(x) => {
                        const d = Math.round(x ?? 0);
                        if (d !== v.diametro) cambia(v, { diametro: d });
                      }}
                    />
                  </td>
                  <td>{numero(v, 'dim1')}</td>
                  <td>{numero(v, 'dim2', ferro)}</td>
                  <td>{numero(v, 'dim3', ferro)}</td>
                  <td class="destra numero" data-campo="risultato">
                    {`${UiFormat.num(risultato(v), 2)} ${ferro ? 'kg' : 'm³'}`}
                  </td>
                  <td>
                    <button type="button" class="btn-icona" title={t('com.elimina')} onClick={() => void elimina(v)}>
                      ✕
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <div class="scheda-liste-totali">
        <span>{t('ferri.tot.ferri')}</span>
        <strong class="numero" data-tot="ferri">{`${UiFormat.num(totali.peso, 2)} kg`}</strong>
        <span>{t('ferri.tot.volumi')}</span>
        <strong class="numero" data-tot="volumi">{`${UiFormat.num(totali.volume, 2)} m³`}</strong>
      </div>
    </div>
  );
}
