import { useLingua } from '../hooks/useLingua';
import { Modal } from './Modal';

interface Props {
  titolo: string;
  testo: string;
  etichettaOk?: string;
  onConfirm: () => void;
  onCancel: () => void;
}

/** Asks the user to confirm a destructive action: cancel, or the danger button. */
export function ConfirmDialog({ titolo, testo, etichettaOk, onConfirm, onCancel }: Props) {
  const t = useLingua();
  return (
    <Modal titolo={titolo} onClose={onCancel}>
      <p class="conferma-testo">{testo}</p>
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onCancel}>
          {t('com.annulla')}
        </button>
        <button type="button" class="btn btn-danger" onClick={onConfirm}>
          {etichettaOk ?? t('com.eliminaPredef')}
        </button>
      </div>
    </Modal>
  );
}
