// The editor of one week: its first day and hours, the lines with a column per day, the buttons
// that add a line of each kind and the week's note. Every change shows at once and is sent
// without waiting for its answer, in the order made (an older copy of a line or of the week must
// never land after a newer one); a failure says so and keeps the change.
import { useRef } from 'preact/hooks';
import { useSignal } from '@preact/signals';
import { AutoTextarea } from '../../components/AutoTextarea';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { fuocoFermo, mostraRiga } from '../../lib/fuoco';
import { UiFormat } from '../../lib/formati';
import type { ListaSettimanale, RigaSettimanale, RigaSettimanaleInput } from '../../lib/tipi';
import { CampoData } from './campi';
import { RigaSettimana } from './RigaSettimana';
import { GIORNI, NOMI_GIORNI, TIPI_SETTIMANALI, giornoDellaSettimana, oreSettimana } from './settimanali';
import { tPluraleScritto } from '../../lib/testi';

interface Props {
  lista: ListaSettimanale;
  onCambiata: (lista: ListaSettimanale) => void;
}

function inputDi(r: RigaSettimanale): RigaSettimanaleInput {
  const { id: _id, listaId: _lista, posizione: _posizione, ...input } = r;
  return input;
}

export function SettimanaEditor({ lista, onCambiata }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const inSequenza = useInSequenza();
  const righe = useSignal<RigaSettimanale[]>([]);
  // What was last read or sent for each line: a field left unchanged sends nothing.
  const inviate = useRef(new Map<string, string>());

  // The lines are read through the same queue, and a line added while they are on their way
  // waits for them: their answer, read before the new line existed, would otherwise replace it.
  useCaricamento(
    () => inSequenza(() => UiApi.listRigheSettimanali(lista.id)),
    {
      applica: (r) => {
        righe.value = r;
        inviate.current = new Map(r.map((x) => [x.id, JSON.stringify(inputDi(x))]));
      },
    },
    [lista.id],
  );

  const salvaLista = (dataInizio: string, note: string) => {
    onCambiata({ ...lista, dataInizio, note });
    inSequenza(() => UiApi.updateListaSettimanale(lista.id, dataInizio, note)).catch(erroreToast);
  };

  const cambia = (r: RigaSettimanale, salva: boolean) => {
    righe.value = righe.value.map((x) => (x.id === r.id ? r : x));
    if (!salva) return;
    const input = inputDi(r);
    const testo = JSON.stringify(input);
    if (inviate.current.get(r.id) === testo) return;
    inviate.current.set(r.id, testo);
    inSequenza(() => UiApi.updateRigaSettimanale(r.id, input)).catch(erroreToast);
  };

  const aggiungi = async (tipo: string) => {
    const fermo = fuocoFermo();
    try {
      const nuova = await inSequenza(() => UiApi.createRigaSettimanale(lista.id, tipo));
      inviate.current.set(nuova.id, JSON.stringify(inputDi(nuova)));
      righe.value = [...righe.value, nuova];
      mostraRiga('data-riga', nuova.id, fermo);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (r: RigaSettimanale) => {
    const piena = r.nominativo.trim() !== '' || GIORNI.some((g) => r[g] > 0);
    if (piena) {
      const si = await conferma({
        titolo: t('sett.riga.elimina.tit', r.nominativo || t('sett.riga.senzaNome')),
        testo: t('sett.riga.elimina.testo'),
        etichettaOk: t('sett.riga.elimina.ok'),
      });
      if (!si) return;
    }
    try {
      await UiApi.deleteRigaSettimanale(r.id);
      righe.value = righe.value.filter((x) => x.id !== r.id);
    } catch (e) {
      erroreToast(e);
    }
  };

  const ore = oreSettimana(righe.value);
  return (
    <section class="card sett-editor" data-lista={lista.id} data-settimana={lista.id}>
      <div class="sett-testa">
        <CampoData
          name="dataInizio"
          etichetta="sett.dataInizio"
          value={lista.dataInizio}
          onSalva={(v) => {
            if (v) salvaLista(v, lista.note);
          }}
        />
        <span class="pill pill-info sett-ore">{tPluraleScritto('sett.ore', ore, UiFormat.num(ore, 1, 3))}</span>
      </div>
      <p class="nota">
        {t('sett.nota.1')}
        <strong>{t('sett.nota.strong')}</strong>
        {t('sett.nota.2')}
      </p>
      <div class="sett-scorri">
        <table class="sett-tabella">
          <thead>
            <tr>
              <th>{t('sett.col.tipo')}</th>
              <th>{t('sett.col.nominativo')}</th>
              <th>{t('sett.col.qualifica')}</th>
              <th>{t('sett.col.lavorazione')}</th>
              {NOMI_GIORNI.map((k, i) => (
                <th key={k} class="destra sett-giorno" data-giorno={i}>
                  {t(k)}
                  <small>{giornoDellaSettimana(lista.dataInizio, i)}</small>
                </th>
              ))}
              <th class="destra">{t('doc.col.totale')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {righe.value.length === 0 ? (
              <tr>
                <td colSpan={13} class="nota">
                  {t('sett.vuoto.righe')}
                </td>
              </tr>
            ) : (
              righe.value.map((r) => (
                <RigaSettimana key={r.id} riga={r} onCambia={cambia} onElimina={(x) => void elimina(x)} />
              ))
            )}
          </tbody>
        </table>
      </div>
      <div class="barra-strumenti">
        {TIPI_SETTIMANALI.map((k) => (
          <button key={k.tipo} type="button" class="btn btn-sm" data-tipo={k.tipo} onClick={() => void aggiungi(k.tipo)}>
            {`+ ${t(k.etichetta)}`}
          </button>
        ))}
      </div>
      <label class="campo">
        <span>{t('sett.note')}</span>
        <AutoTextarea
          name="note"
          value={lista.note}
          onBlur={(e) => {
            const note = e.currentTarget.value;
            if (note !== lista.note) salvaLista(lista.dataInizio, note);
          }}
        />
      </label>
    </section>
  );
}
