// The dialog that assigns durations to the ticked rows by one of three criteria. Both numbers
// are always sent, whatever the criterion; the dialog closes only when the assignment succeeded.
// A word in either field is refused there and then, so what is applied is what the fields show.
import { useSignal } from '@preact/signals';
import { Modal } from '../../components/Modal';
import { NumberInput } from '../../components/NumberInput';
import { useLingua } from '../../hooks/useLingua';
import { tPlurale } from '../../lib/testi';
import type { StatoCrono } from './useCrono';

const CRITERI = ['sequenza', 'insieme', 'produzione'] as const;

export function RipartisciDialogo({ stato, onClose }: { stato: StatoCrono; onClose: () => void }) {
  const t = useLingua();
  const giorni = useSignal(30);
  const criterio = useSignal<string>('sequenza');
  const euroGiorno = useSignal(5000);
  const n = stato.selezionate.value.size;
  const produzione = criterio.value === 'produzione';

  const applica = async () => {
    if (await stato.ripartisci(giorni.value, criterio.value, euroGiorno.value)) onClose();
  };

  return (
    <Modal titolo={t('crono.rip.titolo')} onClose={onClose}>
      <p class="nota">{tPlurale('crono.rip.agisce', n)}</p>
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
          <NumberInput
            name="euroGiorno"
            value={euroGiorno.value}
            onChange={(n) => (euroGiorno.value = n ?? 0)}
          />
        </label>
      ) : (
        <label class="crono-campo-dialogo">
          <span>{t('crono.rip.giorni')}</span>
          <NumberInput
            name="giorni"
            decimali={0}
            minimo={0}
            value={giorni.value}
            onChange={(n) => (giorni.value = n ?? 0)}
          />
        </label>
      )}
      <div class="modal-piede">
        <button type="button" class="btn btn-ghost" onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button type="button" class="btn btn-primary" disabled={stato.occupato.value} onClick={() => void applica()}>
          {tPlurale('crono.rip.applica', n)}
        </button>
      </div>
    </Modal>
  );
}
