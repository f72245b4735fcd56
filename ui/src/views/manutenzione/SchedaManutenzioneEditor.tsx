// The form of one maintenance sheet: the element's name and its seven texts. Leaving any field
// saves the eight texts; the form keeps showing what was typed, and the list shows it at once.
import { useSignal } from '@preact/signals';
import { AutoTextarea } from '../../components/AutoTextarea';
import { useLingua } from '../../hooks/useLingua';
import type { SchedaManutenzione, SchedaManutenzioneInput } from '../../lib/tipi';

interface Props {
  scheda: SchedaManutenzione;
  onSalva: (id: string, input: SchedaManutenzioneInput) => void;
}

type Campo = Exclude<keyof SchedaManutenzioneInput, 'elemento'>;

const AREE: [Campo, string][] = [
  ['descrizione', 'man.campo.descrizione'],
  ['modalitaUso', 'man.campo.uso'],
  ['anomalie', 'man.campo.anomalie'],
  ['controlli', 'man.campo.controlli'],
];

export function SchedaManutenzioneEditor({ scheda, onSalva }: Props) {
  const t = useLingua();
  const { id: _i, projectId: _p, posizione: _n, ...iniziali } = scheda;
  const testi = useSignal<SchedaManutenzioneInput>(iniziali);

  const cambia = (campo: keyof SchedaManutenzioneInput, valore: string) =>
    (testi.value = { ...testi.value, [campo]: valore });
  const salva = () => {
    const elemento = testi.value.elemento.trim() || t('man.elemento.senzaNome');
    onSalva(scheda.id, { ...testi.value, elemento });
  };

  const area = (campo: Campo, chiave: string) => (
    <label class="campo" key={campo}>
      <span>{t(chiave)}</span>
      <AutoTextarea
        value={testi.value[campo]}
        placeholder={t(`${chiave}.ph`)}
        onInput={(e) => cambia(campo, e.currentTarget.value)}
        onBlur={salva}
      />
    </label>
  );
  const riga = (campo: Campo, chiave: string) => (
    <label class="campo man-frequenza">
      <span>{t(chiave)}</span>
      <input
        type="text"
        value={testi.value[campo]}
        placeholder={t(`${chiave}.ph`)}
        onInput={(e) => cambia(campo, e.currentTarget.value)}
        onBlur={salva}
      />
    </label>
  );

  return (
    <div class="man-scheda">
      <input
        type="text"
        class="man-elemento"
        value={testi.value.elemento}
        placeholder={t('man.elemento.ph')}
        onInput={(e) => cambia('elemento', e.currentTarget.value)}
        onKeyDown={(e) => e.key === 'Enter' && e.currentTarget.blur()}
        onBlur={salva}
      />
      {AREE.map(([campo, chiave]) => area(campo, chiave))}
      {riga('freqControlli', 'man.campo.freqControlli')}
      {area('interventi', 'man.campo.interventi')}
      {riga('freqInterventi', 'man.campo.freqInterventi')}
      <p class="nota man-autosalva">{t('man.autosalva')}</p>
    </div>
  );
}
