// The editor of one day-work list: its title, the items and the totals by kind. Every change
// shows at once and is sent without waiting; a failure says so and keeps the change. Amounts
// are rounded to cents item by item and the totals add those, as the printed list does.
import { useSignal } from '@preact/signals';
import { NumberInput } from '../../components/NumberInput';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { ListaEconomia, VoceEconomia, VoceEconomiaInput } from '../../lib/tipi';
import { importoVoce, TIPI_ECONOMIA, type TipoEconomia, totaliEconomia } from './calcoliEconomia';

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
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const voci = useSignal<VoceEconomia[]>([]);

  // A list whose items cannot be read shows an empty table, without a message.
  useCaricamento(() => UiApi.listVociEconomia(lista.id), { applica: (v) => (voci.value = v), errore: false }, [
    lista.id,
  ]);

  const salvaTitolo = (campo: HTMLInputElement) => {
    const titolo = campo.value.trim() || t('eco.titoloNuovo');
    campo.value = titolo;
    onRinominata({ ...lista, titolo });
    UiApi.updateListaEconomia(lista.id, titolo, lista.data).catch(erroreToast);
  };

  const aggiungi = async (tipo: TipoEconomia) => {
    try {
      const nuova = await UiApi.createVoceEconomia(lista.id, { tipo, descrizione: '', um: null, qty: 0, prezzo: 0 });
      voci.value = [...voci.value, nuova];
    } catch (e) {
      erroreToast(e);
    }
  };

  const cambia = (v: VoceEconomia, campi: Partial<VoceEconomia>) => {
    const nuova = { ...v, ...campi };
    voci.value = voci.value.map((x) => (x.id === v.id ? nuova : x));
    UiApi.updateVoceEconomia(v.id, inputDi(nuova)).catch(erroreToast);
  };

  const elimina = async (v: VoceEconomia) => {
    const piena = v.descrizione.trim() !== '' || v.qty !== 0 || v.prezzo !== 0;
    if (piena) {
      const si = await conferma({
        titolo: t('eco.voce.elimina.tit', v.descrizione.trim() || t('eco.voce.senzaDescrizione')),
        testo: t('eco.voce.elimina.testo'),
        etichettaOk: t('eco.voce.elimina.ok'),
      });
      if (!si) return;
    }
    try {
      await UiApi.deleteVoceEconomia(v.id);
      voci.value = voci.value.filter((x) => x.id !== v.id);
    } catch (e) {
      erroreToast(e);
    }
  };

  const numero = (v: VoceEconomia, campo: 'qty' | 'prezzo') => (
    <NumberInput
      name={campo}
      value={v[campo]}
      raggruppa={false}
      onCommit={(x) => {
        if ((x ?? 0) !== v[campo]) cambia(v, { [campo]: x ?? 0 });
      }}
    />
  );

  const totali = totaliEconomia(voci.value);
  return (
    <div class="economia-lista" data-lista={lista.id}>
      <input
        type="text"
        name="titolo-lista"
        class="scheda-liste-titolo"
        value={lista.titolo}
        placeholder={t('eco.titolo.ph')}
        onBlur={(e) => salvaTitolo(e.currentTarget)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') e.currentTarget.blur();
        }}
      />
      <div class="barra-strumenti">
        {TIPI_ECONOMIA.map((tipo) => (
          <button key={tipo} type="button" class="btn btn-sm" name={`aggiungi-${tipo}`} onClick={() => void aggiungi(tipo)}>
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
                  <input
                    type="text"
                    name="descrizione"
                    value={v.descrizione}
                    onBlur={(e) => {
                      if (e.currentTarget.value !== v.descrizione) cambia(v, { descrizione: e.currentTarget.value });
                    }}
                  />
                </td>
                <td>
                  <input
                    type="text"
                    name="um"
                    value={v.um ?? ''}
                    onBlur={(e) => cambia(v, { um: e.currentTarget.value.trim() || null })}
                  />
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
