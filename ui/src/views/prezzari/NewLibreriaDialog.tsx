import { useSignal } from '@preact/signals';
import { Modal } from '../../components/Modal';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import type { Prezzario } from '../../lib/tipi';

interface Props {
  onClose: () => void;
  /** Receives the library just made; the dialog has closed by then. */
  onCreata: (p: Prezzario) => void;
}

/** Names and creates a personal library; a name of blanks is never sent. */
export function NewLibreriaDialog({ onClose, onCreata }: Props) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const nome = useSignal(t('prz.libreria.nomeDefault'));
  const inCorso = useSignal(false);

  async function crea() {
    const n = nome.value.trim();
    if (!n || inCorso.value) return;
    inCorso.value = true;
    try {
      const creata = await UiApi.createLibreria(n);
      onClose();
      toast(t('prz.libreria.creata'), 'success');
      onCreata(creata);
    } catch (messaggio) {
      erroreToast(messaggio);
    } finally {
      inCorso.value = false;
    }
  }

  return (
    <Modal titolo={t('prz.libreria.tit')} descrizione={t('prz.libreria.desc')} onClose={onClose}>
      <label class="campo">
        <span>{t('prz.libreria.nome')}</span>
        <input
          type="text"
          name="nomeLibreria"
          placeholder={t('prz.libreria.ph')}
          value={nome.value}
          onInput={(e) => (nome.value = e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') void crea();
          }}
        />
      </label>
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button
          type="button"
          class="btn btn-primary"
          disabled={!nome.value.trim() || inCorso.value}
          onClick={() => void crea()}
        >
          {t('prz.libreria.crea')}
        </button>
      </div>
    </Modal>
  );
}
