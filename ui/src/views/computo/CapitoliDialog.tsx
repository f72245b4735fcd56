// Names a new chapter: it becomes the active one, where new rows go, and exists only in the view
// until a row carries it.
import { useSignal } from '@preact/signals';
import { Modal } from '../../components/Modal';
import { useLingua } from '../../hooks/useLingua';
import { trimSpazi } from './calcoli';

interface Props {
  onCrea: (nome: string) => void;
  onClose: () => void;
}

export function CapitoliDialog({ onCrea, onClose }: Props) {
  const t = useLingua();
  const nome = useSignal('');
  const pulito = trimSpazi(nome.value);
  const conferma = () => {
    if (pulito) onCrea(pulito);
  };
  return (
    <Modal titolo={t('computo.cap.tit')} descrizione={t('computo.cap.desc')} onClose={onClose}>
      <label class="campo">
        <span>{t('computo.cap.nome')}</span>
        <input
          type="text"
          name="capitolo-nome"
          autoFocus
          value={nome.value}
          placeholder={t('computo.cap.ph')}
          onInput={(e) => (nome.value = e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') conferma();
          }}
        />
      </label>
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button type="button" class="btn btn-primary" disabled={!pulito} onClick={conferma}>
          {t('computo.cap.crea')}
        </button>
      </div>
    </Modal>
  );
}
