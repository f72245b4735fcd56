// The editor of one day-work list: its title, the items and the totals by kind. Every change
// shows at once and is sent without waiting; a failure says so and keeps the change. Amounts
// are rounded to cents item by item and the totals add those, as the printed list does.
import { AutoTextarea } from '../../components/AutoTextarea';
import { TestoInput } from '../../components/TestoInput';
import { NumberInput } from '../../components/NumberInput';
import { TitoloLista } from '../../components/SchedaListe';
import { useVociLista } from '../../components/useVociLista';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { ListaEconomia, VoceEconomia, VoceEconomiaInput } from '../../lib/tipi';
import { importoVoce, TIPI_ECONOMIA, totaliEconomia } from './calcoliEconomia';
import { DECIMALI_QUANTITA } from '../../lib/numeri';

interface Props {
  lista: ListaEconomia;
  onRinominata: (lista: ListaEconomia) => void;
}

function inputDi(v: VoceEconomia): VoceEconomiaInput {
  const { tipo, descrizione, um, qty, prezzo } = v;
  return { tipo, descrizione, um, qty, prezzo };
}

export function EconomiaEditor({ lista, onRinominata }: Props) {
  const t = useLingua();
  const { voci, aggiungi, cambia, elimina } = useVociLista<VoceEconomia, VoceEconomiaInput>(lista.id, {
    carica: UiApi.listVociEconomia,
    crea: UiApi.createVoceEconomia,
    aggiorna: UiApi.updateVoceEconomia,
    elimina: UiApi.deleteVoceEconomia,
    inputDi,
    conferma: (v) =>
      v.descrizione.trim() !== '' || v.qty !== 0 || v.prezzo !== 0
        ? {
            titolo: t('eco.voce.elimina.tit', v.descrizione.trim() || t('eco.voce.senzaDescrizione')),
            testo: t('eco.voce.elimina.testo'),
            etichettaOk: t('eco.voce.elimina.ok'),
          }
        : null,
  });

  const numero = (v: VoceEconomia, campo: 'qty' | 'prezzo') => (
    <NumberInput
      name={campo}
      value={v[campo]}
      raggruppa={false}
      decimaliMassimi={campo === 'qty' ? DECIMALI_QUANTITA : undefined}
      onCommit={(x) => {
        if ((x ?? 0) !== v[campo]) cambia(v, { [campo]: x ?? 0 });
      }}
    />
  );

  const totali = totaliEconomia(voci.value);
  return (
    <div class="economia-lista" data-lista={lista.id}>
      <TitoloLista
        lista={lista}
        placeholder={t('eco.titolo.ph')}
        predefinito={t('eco.titoloNuovo')}
        onRinominata={onRinominata}
        salva={(titolo) => UiApi.updateListaEconomia(lista.id, titolo, lista.data)}
      />
      <div class="barra-strumenti">
        {TIPI_ECONOMIA.map((tipo) => (
          <button
            key={tipo}
            type="button"
            class="btn btn-sm"
            name={`aggiungi-${tipo}`}
            onClick={() => void aggiungi({ tipo, descrizione: '', um: null, qty: 0, prezzo: 0 })}
          >
            {`+ ${t(`eco.tipo.${tipo}`)}`}
          </button>
        ))}
        <span class="nota">{t('eco.stampa')}</span>
      </div>
      {voci.value.length === 0 ? (
        <p class="nota">{t('eco.vuoto.righe')}</p>
      ) : (
        <table class="scheda-liste-tabella economia-tabella">
          <thead>
            <tr>
              <th>{t('eco.col.tipo')}</th>
              <th>{t('doc.col.descrizione')}</th>
              <th>{t('doc.col.um')}</th>
              <th class="destra">{t('doc.col.quantita')}</th>
              <th class="destra">{t('doc.col.prezzo')}</th>
              <th class="destra">{t('doc.col.importo')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {voci.value.map((v) => (
              <tr key={v.id} data-voce={v.id}>
                <td>
                  <select name="tipo" value={v.tipo} onChange={(e) => cambia(v, { tipo: e.currentTarget.value })}>
                    {TIPI_ECONOMIA.map((tipo) => (
                      <option key={tipo} value={tipo}>
                        {t(`eco.tipo.${tipo}`)}
                      </option>
                    ))}
                  </select>
                </td>
                <td>
                  <AutoTextarea
                    name="descrizione"
                    value={v.descrizione}
                    onLascia={(testo) => {
                      if (testo !== v.descrizione) return cambia(v, { descrizione: testo });
                    }}
                  />
                </td>
                <td>
                  <TestoInput name="um" value={v.um ?? ''} onLascia={(testo) => cambia(v, { um: testo.trim() || null })} />
                </td>
                <td>{numero(v, 'qty')}</td>
                <td>{numero(v, 'prezzo')}</td>
                <td class="destra numero" data-campo="importo">
                  {UiFormat.eur(importoVoce(v))}
                </td>
                <td>
                  <button
                    type="button"
                    class="btn-icona"
                    name="elimina-voce"
                    title={t('eco.riga.elimina.hint')}
                    onClick={() => void elimina(v)}
                  >
                    ✕
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div class="scheda-liste-totali">
        {TIPI_ECONOMIA.map((tipo) => [
          <span key={`e-${tipo}`}>{t(`eco.tipo.${tipo}`)}</span>,
          <span key={`v-${tipo}`} class="numero" data-tot={tipo}>
            {UiFormat.eur(totali.perTipo[tipo])}
          </span>,
        ])}
        <strong>{t('eco.totale')}</strong>
        <strong class="numero" data-tot="totale">
          {UiFormat.eur(totali.totale)}
        </strong>
      </div>
    </div>
  );
}
