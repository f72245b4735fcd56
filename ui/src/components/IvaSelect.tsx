// The VAT rate: the usual Italian rates, or any rate from 0 to 100 in a field beside them.
import { useSignal } from '@preact/signals';
import { useLingua } from '../hooks/useLingua';
import { NumberInput } from './NumberInput';

const ALIQUOTE = [22, 10, 5, 4, 0] as const;
const ALTRO = 'altro';

interface Props {
  value: number;
  onChange: (aliquota: number) => void;
}

export function IvaSelect({ value, onChange }: Props) {
  const t = useLingua();
  const libera = useSignal(!(ALIQUOTE as readonly number[]).includes(value));

  return (
    <span class="iva-select">
      <select
        value={libera.value ? ALTRO : String(value)}
        onChange={(e) => {
          const scelta = e.currentTarget.value;
          if (scelta === ALTRO) {
            libera.value = true;
            return;
          }
          libera.value = false;
          onChange(Number(scelta));
        }}
      >
        {ALIQUOTE.map((a) => (
          <option value={String(a)}>{`${a}%`}</option>
        ))}
        <option value={ALTRO}>{t('comp.iva.altro')}</option>
      </select>
      {libera.value && (
        <NumberInput
          value={value}
          style={{ width: '90px' }}
          onChange={(v) => onChange(Math.min(100, Math.max(0, v ?? 0)))}
        />
      )}
    </span>
  );
}
