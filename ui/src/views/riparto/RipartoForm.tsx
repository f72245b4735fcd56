// The settings of the selected riparto: what the expense is, its criterion, its amount (typed or
// taken from one of the project's bills) and the resolution that approved it. Every change is
// saved at once and the riparto is shared again.
import { NumberInput } from '../../components/NumberInput';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Computo, Riparto } from '../../lib/tipi';
import { calcolaTotali } from '../computo/calcoli';
import type { StatoRiparto } from './useRiparto';

const CRITERI = ['millesimi', 'uso', 'scale', 'lastrico'] as const;

interface Props {
  riparto: Riparto;
  stato: StatoRiparto;
  computi: Computo[];
}

/** A bill's taxable total as the bill editor shows it: rows rounded to cents, then the sum. */
export async function totaleComputo(computoId: string): Promise<number> {
  return calcolaTotali(await UiApi.listRighe(computoId), false).imponibile;
}

export function RipartoForm({ riparto, stato: { riparti, calcolo, ricalcola }, computi }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const inSequenza = useInSequenza();

  const cambia = (r: Riparto) => (riparti.value = riparti.value.map((x) => (x.id === r.id ? r : x)));

  const salva = async (r: Riparto) => {
    cambia(r);
    try {
      const { id, projectId: _p, posizione: _n, ...input } = r;
      await inSequenza(() => UiApi.updateRiparto(id, input));
      await ricalcola();
    } catch (e) {
      erroreToast(e);
    }
  };

  const daComputo = async (computoId: string) => {
    if (!computoId) return;
    try {
      const spesa = await totaleComputo(computoId);
      await salva({ ...riparto, spesa, computoId });
    } catch (e) {
      erroreToast(e);
    }
  };

  const c = calcolo.value;
  return (
    <div class="rip-campi">
      <label>
        <span>{t('rip.spese.titolo')}</span>
        <input
          type="text"
          value={riparto.titolo}
          onInput={(e) => cambia({ ...riparto, titolo: e.currentTarget.value })}
          onBlur={() => void salva(riparto)}
        />
      </label>
      <label>
        <span>{t('rip.spese.criterio')}</span>
        <select value={riparto.criterio} onChange={(e) => void salva({ ...riparto, criterio: e.currentTarget.value })}>
          {CRITERI.map((k) => (
            <option key={k} value={k}>
              {t(`rip.criterio.${k}`)}
            </option>
          ))}
        </select>
      </label>
      {c && (
        <>
          <span />
          <span class="nota" data-campo="norma">
            {c.norma}
          </span>
        </>
      )}
      <label>
        <span>{t('rip.spese.spesa')}</span>
        <NumberInput value={riparto.spesa} centesimi onCommit={(v) => void salva({ ...riparto, spesa: v ?? 0 })} />
      </label>
      {computi.length > 0 && (
        <label>
          <span>{t('rip.spese.daComputo')}</span>
          <select
            value=""
            onChange={(e) => {
              const scelto = e.currentTarget.value;
              e.currentTarget.value = '';
              void daComputo(scelto);
            }}
          >
            <option value="">—</option>
            {computi.map((k) => (
              <option key={k.id} value={k.id}>
                {k.titolo}
              </option>
            ))}
          </select>
        </label>
      )}
      <label>
        <span>{t('rip.spese.delibera')}</span>
        <input
          type="text"
          value={riparto.delibera}
          onInput={(e) => cambia({ ...riparto, delibera: e.currentTarget.value })}
          onBlur={() => void salva(riparto)}
        />
      </label>
    </div>
  );
}
