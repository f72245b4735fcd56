import { useSignal } from '@preact/signals';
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

// A date field shows only a real day written as AAAA-MM-GG; anything else the program kept (an
// unpadded day, a 30 February) goes in a text field, or saving just the act would wipe the date.
function perCampoData(testo: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(testo)) return false;
  const [a, m, g] = testo.split('-').map(Number) as [number, number, number];
  const d = new Date(Date.UTC(a, m - 1, g));
  return d.getUTCFullYear() === a && d.getUTCMonth() === m - 1 && d.getUTCDate() === g;
}

/** Until when a price list holds and by which act; two empty fields clear the validity. */
export function PrezzarioProrogaDialog({ prezzario, onClose, onSalvato }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const iniziale = prezzario.validoFino ?? '';
  const data = useSignal(iniziale);
  const atto = useSignal(prezzario.prorogaAtto ?? '');
  const inCorso = useSignal(false);
  const tipoData = iniziale === '' || perCampoData(iniziale) ? 'date' : 'text';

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
          <input type={tipoData} name="validoFino" value={data.value} onInput={(e) => (data.value = e.currentTarget.value)} />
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
