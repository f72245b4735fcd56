// The measurement lines of one bill row: each line's partial is computed here, and every reply
// of the program carries the row's new quantity, which is handed up to the row.
import { useSignal } from '@preact/signals';
import { NumberInput } from '../../components/NumberInput';
import { TestoInput } from '../../components/TestoInput';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { conCopieAVideo } from '../../lib/copieAVideo';
import { UiFormat } from '../../lib/formati';
import type { Misura, MisuraInput } from '../../lib/tipi';
import { parzialeMisura } from './calcoli';
import { fuocoFermo, mostraRiga } from '../../lib/fuoco';

interface Props {
  rigaId: string;
  /** The row's quantity after a change and its number of lines. */
  onQuantita: (qty: number, righe: number) => void;
}

type Fattore = 'parti' | 'lung' | 'larg' | 'hpeso';
const FATTORI: Fattore[] = ['parti', 'lung', 'larg', 'hpeso'];

function inputDi(m: Misura): MisuraInput {
  const { descrizione, parti, lung, larg, hpeso, negativo } = m;
  return { descrizione, parti, lung, larg, hpeso, negativo };
}

export function MisureTable({ rigaId, onQuantita }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const misure = useSignal<Misura[]>([]);

  const ricarica = useCaricamento(
    () => UiApi.listMisure(rigaId),
    { applica: (l) => (misure.value = conCopieAVideo(l, misure.value)) },
    [rigaId],
  );

  // Whole-line saves, additions and removals go out one after the other: an older copy of a line
  // never lands after a newer one, and the row's quantity shown is the answer to the latest one.
  const inSequenza = useInSequenza();
  const salva = async (m: Misura) => {
    misure.value = misure.value.map((x) => (x.id === m.id ? m : x));
    try {
      onQuantita(await inSequenza(() => UiApi.updateMisura(m.id, inputDi(m))), misure.value.length);
    } catch (e) {
      erroreToast(e);
    }
  };
  const aggiungi = async () => {
    const fermo = fuocoFermo();
    try {
      const qty = await inSequenza(() => UiApi.createMisura(rigaId, { parti: 1 }));
      await ricarica();
      onQuantita(qty, misure.value.length);
      // The new line is the last one.
      const ultima = misure.value[misure.value.length - 1];
      if (ultima) mostraRiga('data-misura', ultima.id, fermo);
    } catch (e) {
      erroreToast(e);
    }
  };
  const elimina = async (m: Misura) => {
    try {
      const qty = await inSequenza(() => UiApi.deleteMisura(m.id));
      misure.value = misure.value.filter((x) => x.id !== m.id);
      onQuantita(qty, misure.value.length);
    } catch (e) {
      erroreToast(e);
    }
  };

  return (
    <div class="misure">
      <table class="misure-tabella">
        <thead>
          <tr>
            <th>{t('mis.col.descrizione')}</th>
            <th>{t('mis.col.parti')}</th>
            <th>{t('mis.col.lung')}</th>
            <th>{t('mis.col.larg')}</th>
            <th>{t('mis.col.hpeso')}</th>
            <th title={t('mis.col.detr.tit')}>{t('mis.col.detr')}</th>
            <th>{t('mis.col.parziale')}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {misure.value.length === 0 && (
            <tr>
              <td colSpan={8} class="vuoto">
                {t('mis.vuoto')}
              </td>
            </tr>
          )}
          {misure.value.map((m) => (
            <tr key={m.id} class={m.negativo ? 'misura negativa' : 'misura'} data-misura={m.id}>
              <td>
                <TestoInput
                  name="mis-descrizione"
                  value={m.descrizione ?? ''}
                  placeholder={t('mis.ph.descrizione')}
                  onLascia={(testo) => {
                    const nuova = testo === '' ? null : testo;
                    if (nuova !== m.descrizione) return salva({ ...m, descrizione: nuova });
                  }}
                />
              </td>
              {FATTORI.map((f) => (
                <td>
                  <NumberInput
                    name={`mis-${f}`}
                    value={m[f]}
                    consentiVuoto
                    decimali={f === 'parti' ? 0 : 2}
                    onCommit={(v) => {
                      if (v !== m[f]) void salva({ ...m, [f]: v });
                    }}
                  />
                </td>
              ))}
              <td>
                <input
                  type="checkbox"
                  name="mis-negativo"
                  checked={m.negativo}
                  onChange={(e) => void salva({ ...m, negativo: e.currentTarget.checked })}
                />
              </td>
              <td class="numero mis-parziale">{UiFormat.cifra(parzialeMisura(m), 'misura')}</td>
              <td>
                <button type="button" class="btn-icona" title={t('mis.elimina')} onClick={() => elimina(m)}>
                  ✕
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button type="button" class="btn btn-piccolo" onClick={aggiungi}>
        {t('mis.aggiungi')}
      </button>
    </div>
  );
}
