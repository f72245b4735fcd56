import { useSignal } from '@preact/signals';
import { Modal } from '../../components/Modal';
import { CampoAnno } from '../../components/CampoAnno';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useRifiutoAllaPressione } from '../../hooks/useRifiutoAllaPressione';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import type { Prezzario } from '../../lib/tipi';

interface Props {
  prezzario: Prezzario;
  onClose: () => void;
  onSalvato: () => void;
}

const oNull = (s: string) => (s.trim() ? s.trim() : null);

/**
 * Name, source, year and region of a price list; blanks are sent as null. A year the field
 * refuses stops the save asked by the same press; with nothing changed, nothing is sent and
 * nothing is said saved.
 */
export function PrezzarioMetaDialog({ prezzario, onClose, onSalvato }: Props) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const nome = useSignal(prezzario.nome ?? '');
  const fonte = useSignal(prezzario.fonte ?? '');
  const anno = useSignal<number | null>(prezzario.anno ?? null);
  const rifiuto = useRifiutoAllaPressione();
  const regione = useSignal(prezzario.regione ?? '');
  const inCorso = useSignal(false);

  async function salva() {
    if (inCorso.value || !nome.value.trim()) return;
    if (rifiuto.rifiutato()) return;
    const dati = {
      nome: nome.value.trim(),
      fonte: oNull(fonte.value),
      anno: anno.value,
      regione: oNull(regione.value),
    };
    const prima = {
      nome: prezzario.nome ?? '',
      fonte: prezzario.fonte ?? null,
      anno: prezzario.anno ?? null,
      regione: prezzario.regione ?? null,
    };
    if (JSON.stringify(dati) === JSON.stringify(prima)) {
      onClose();
      return;
    }
    inCorso.value = true;
    try {
      await UiApi.updatePrezzarioMeta(prezzario.id, dati);
      toast(t('prz.meta.salvato'), 'success');
      onClose();
      onSalvato();
    } catch (messaggio) {
      erroreToast(messaggio);
    } finally {
      inCorso.value = false;
    }
  }

  return (
    <Modal titolo={t('prz.meta.tit')} descrizione={t('prz.meta.desc')} onClose={onClose}>
      <label class="campo">
        <span>{t('prz.meta.nome')}</span>
        <input type="text" name="nome" value={nome.value} onInput={(e) => (nome.value = e.currentTarget.value)} />
      </label>
      <label class="campo">
        <span>{t('prz.meta.fonte')}</span>
        <input
          type="text"
          name="fonte"
          placeholder={t('prz.meta.fonte.ph')}
          value={fonte.value}
          onInput={(e) => (fonte.value = e.currentTarget.value)}
        />
      </label>
      <button type="button" class="btn btn-ghost btn-sm" name="usaTarvomelin" onClick={() => (fonte.value = 'Tarvomelin')}>
        {t('prz.meta.impostaCl')}
      </button>
      <div class="due-colonne">
        <label class="campo">
          <span>{t('prz.meta.anno')}</span>
          <CampoAnno
            name="anno"
            value={anno.value}
            onChange={(a) => (anno.value = a)}
            onRifiuto={rifiuto.segna}
          />
        </label>
        <label class="campo">
          <span>{t('prz.meta.regione')}</span>
          <input type="text" name="regione" value={regione.value} onInput={(e) => (regione.value = e.currentTarget.value)} />
        </label>
      </div>
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button
          type="button"
          class="btn btn-primary"
          disabled={inCorso.value || !nome.value.trim()}
          {...rifiuto.bottone}
          onClick={() => void salva()}
        >
          {inCorso.value ? t('prz.salvataggio') : t('com.salva')}
        </button>
      </div>
    </Modal>
  );
}
