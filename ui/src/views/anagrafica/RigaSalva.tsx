import { useLingua } from '../../hooks/useLingua';
import type { StatoSalvataggio } from './useAutosalvataggio';

interface Props {
  stato: StatoSalvataggio;
  disabilitato: boolean;
  onSalva: () => void;
}

const TESTO_STATO: Record<StatoSalvataggio, string> = {
  nota: 'anag.auto.nota',
  salvo: 'anag.auto.salvo',
  salvato: 'anag.auto.salvato',
};

/** The manual save button and what the automatic save is doing. */
export function RigaSalva({ stato, disabilitato, onSalva }: Props) {
  const t = useLingua();
  return (
    <div class="anag-salva">
      <button type="button" class="btn btn-primary" name="salvaAnagrafica" disabled={disabilitato} onClick={onSalva}>
        {t('anag.salva')}
      </button>
      <span class="nota" data-testid="stato-salvataggio" data-stato={stato}>
        {t(TESTO_STATO[stato])}
      </span>
    </div>
  );
}
