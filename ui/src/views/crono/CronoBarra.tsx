// The schedule's toolbar: the bill (when there are several), the delivery date, the contract
// time, the scale, the two proposal buttons and where the printing is. The header's fields wait
// for the chosen bill's schedule: a change made before it is read would be lost, or sent with
// the previous bill's header.
import { DataInput } from '../../components/DataInput';
import { NumberInput } from '../../components/NumberInput';
import { useLingua } from '../../hooks/useLingua';
import type { Computo } from '../../lib/tipi';
import type { StatoCrono } from './useCrono';

const SCALE = ['auto', 'settimane', 'mesi', 'trimestri'] as const;

interface Props {
  computi: Computo[];
  stato: StatoCrono;
  onRipartisci: () => void;
}

export function CronoBarra({ computi, stato, onRipartisci }: Props) {
  const t = useLingua();
  const c = stato.crono.value;
  const tempo = c?.tempoUtileGg ?? 0;
  return (
    <div class="crono-barra">
      {computi.length > 1 && (
        <select
          aria-label={t('scheda.computo')}
          value={stato.computoId}
          onChange={(e) => (stato.scelto.value = e.currentTarget.value)}
        >
          {computi.map((k) => (
            <option key={k.id} value={k.id}>
              {k.titolo}
            </option>
          ))}
        </select>
      )}
      <label class="crono-campo">
        <span>{t('crono.consegna')}</span>
        <DataInput
          value={c?.consegna ?? null}
          disabled={!stato.pronto}
          onChange={(consegna) => void stato.salvaTestata({ consegna })}
        />
      </label>
      <label class="crono-campo">
        <span>{t('crono.tempoUtile')}</span>
        <NumberInput
          class="crono-tempo"
          decimali={0}
          minimo={0}
          value={tempo}
          disabled={!stato.pronto}
          onCommit={(n) => void stato.salvaTestata({ tempoUtileGg: n ?? 0 })}
        />
      </label>
      <label class="crono-campo">
        <span>{t('crono.scala')}</span>
        <select
          name="scala"
          value={c?.scala ?? 'mesi'}
          disabled={!stato.pronto}
          onChange={(e) => void stato.salvaTestata({ scala: e.currentTarget.value })}
        >
          {SCALE.map((s) => (
            <option key={s} value={s}>
              {t(`crono.scala.${s}`)}
            </option>
          ))}
        </select>
      </label>
      <button type="button" class="btn btn-sm" disabled={stato.occupato.value} onClick={() => void stato.proponi()}>
        {t('crono.proponi')}
      </button>
      <button
        type="button"
        class="btn btn-sm"
        disabled={stato.occupato.value || stato.selezionate.value.size === 0}
        onClick={onRipartisci}
      >
        {t('crono.ripartisci')}
      </button>
      <span class="nota crono-stampa">{t('crono.stampaAltrove')}</span>
    </div>
  );
}
