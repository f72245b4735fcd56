import { useSignal } from '@preact/signals';
import { DataInput } from '../../components/DataInput';
import { Modal } from '../../components/Modal';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Prezzario } from '../../lib/tipi';

interface Props {
  prezzario: Prezzario;
  onClose: () => void;
  onSalvato: () => void;
}

const oNull = (s: string) => (s.trim() ? s.trim() : null);

/** Until when a price list holds and by which act; two empty fields clear the validity. */
export function PrezzarioProrogaDialog({ prezzario, onClose, onSalvato }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const iniziale = prezzario.validoFino ?? '';
  const data = useSignal(iniziale);
  const atto = useSignal(prezzario.prorogaAtto ?? '');
  const inCorso = useSignal(false);

  async function salva() {
    if (inCorso.value) return;
    inCorso.value = true;
    try {
      await UiApi.setPrezzarioProroga(prezzario.id, oNull(data.value), oNull(atto.value));
      onClose();
      onSalvato();
    } catch (messaggio) {
      erroreToast(messaggio);
    } finally {
      inCorso.value = false;
    }
  }

  return (
    <Modal titolo={t('prezzari.proroga.tit')} descrizione={t('prezzari.proroga.aiuto')} onClose={onClose}>
      <div class="prz-proroga-campi">
        <label class="campo" style={{ width: '170px' }}>
          <span>{t('prezzari.proroga.data')}</span>
          <DataInput name="validoFino" value={data.value || null} onChange={(v) => (data.value = v ?? '')} />
        </label>
        <label class="campo spazio">
          <span>{t('prezzari.proroga.atto')}</span>
          <input
            type="text"
            name="atto"
            placeholder={t('prezzari.proroga.atto.ph')}
            value={atto.value}
            onInput={(e) => (atto.value = e.currentTarget.value)}
          />
        </label>
      </div>
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button type="button" class="btn btn-primary" disabled={inCorso.value} onClick={() => void salva()}>
          {inCorso.value ? t('prz.salvataggio') : t('com.salva')}
        </button>
      </div>
    </Modal>
  );
}
