// The dialog that assigns durations to the ticked rows by one of three criteria. Both numbers
// are always sent, whatever the criterion; the dialog closes only when the assignment succeeded.
import { useSignal } from '@preact/signals';
import { Modal } from '../../components/Modal';
import { useLingua } from '../../hooks/useLingua';
import { leggiNumero } from '../../lib/numeri';
import { interoIniziale } from './posizioni';
import type { StatoCrono } from './useCrono';

const CRITERI = ['sequenza', 'insieme', 'produzione'] as const;

export function RipartisciDialogo({ stato, onClose }: { stato: StatoCrono; onClose: () => void }) {
  const t = useLingua();
  // The texts as typed; read as numbers (0 when they hold none) when applied.
  const giorni = useSignal('30');
  const criterio = useSignal<string>('sequenza');
  const euroGiorno = useSignal('5000');
  const n = stato.selezionate.value.size;
  const produzione = criterio.value === 'produzione';

  const applica = async () => {
    const gg = interoIniziale(giorni.value) ?? 0;
    const euro = leggiNumero(euroGiorno.value) ?? 0;
    if (await stato.ripartisci(gg, criterio.value, euro)) onClose();
  };

  return (
    <Modal titolo={t('crono.rip.titolo')} onClose={onClose}>
      <p class="nota">{t('crono.rip.agisce', n)}</p>
      <label class="crono-campo-dialogo">
        <span>{t('crono.rip.criterio')}</span>
        <select value={criterio.value} onChange={(e) => (criterio.value = e.currentTarget.value)}>
          {CRITERI.map((c) => (
            <option key={c} value={c}>
              {t(`crono.rip.${c}`)}
            </option>
          ))}
        </select>
      </label>
      <p class="nota">{t(`crono.rip.${criterio.value}.desc`)}</p>
      {produzione ? (
        <label class="crono-campo-dialogo">
          <span>{t('crono.rip.euroGiorno')}</span>
          <input
            type="text"
            inputMode="decimal"
            class="numero"
            value={euroGiorno.value}
            onInput={(e) => (euroGiorno.value = e.currentTarget.value)}
          />
        </label>
      ) : (
        <label class="crono-campo-dialogo">
          <span>{t('crono.rip.giorni')}</span>
          <input
            type="text"
            inputMode="numeric"
            class="numero"
            value={giorni.value}
            onInput={(e) => (giorni.value = e.currentTarget.value)}
          />
        </label>
      )}
      <div class="modal-piede">
        <button type="button" class="btn btn-ghost" onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button type="button" class="btn btn-primary" disabled={stato.occupato.value} onClick={() => void applica()}>
          {t('crono.rip.applica', n)}
        </button>
      </div>
    </Modal>
  );
}
