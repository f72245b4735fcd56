import { useSignal } from '@preact/signals';
import { Modal } from '../../components/Modal';
import { useLingua } from '../../hooks/useLingua';

interface Props {
  nomeProposto: string;
  /** Saves under the trimmed name; the dialog stays open when it resolves false. */
  onSalva: (nome: string) => Promise<boolean>;
  onClose: () => void;
}

/** Asks the name under which the current parties go into the address book. */
export function RubricaDialog({ nomeProposto, onSalva, onClose }: Props) {
  const t = useLingua();
  const nome = useSignal(nomeProposto);
  const occupato = useSignal(false);
  const pronto = nome.value.trim() !== '';

  async function salva() {
    const n = nome.value.trim();
    if (n === '' || occupato.value) return;
    occupato.value = true;
    try {
      if (await onSalva(n)) onClose();
    } finally {
      occupato.value = false;
    }
  }

  return (
    <Modal titolo={t('anag.rub.modale.tit')} descrizione={t('anag.rub.modale.desc')} onClose={onClose}>
      <label class="campo">
        <span>{t('anag.rub.nome')}</span>
        <input
          type="text"
          name="nomeRubrica"
          placeholder={t('anag.rub.nome.ph')}
          value={nome.value}
          onInput={(e) => (nome.value = e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              void salva();
            }
          }}
        />
      </label>
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button type="button" class="btn btn-primary" name="salvaRubrica" disabled={!pronto} onClick={() => void salva()}>
          {t('com.salva')}
        </button>
      </div>
    </Modal>
  );
}
