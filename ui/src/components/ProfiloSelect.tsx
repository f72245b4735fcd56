// A project's profile: Italian public works ("it") or international ("intl").
import { useLingua } from '../hooks/useLingua';

interface Props {
  value: string;
  onChange: (value: string) => void;
}

export function ProfiloSelect({ value, onChange }: Props) {
  const t = useLingua();
  return (
    <select name="profilo" value={value} onChange={(e) => onChange(e.currentTarget.value)}>
      <option value="it">{t('profilo.it')}</option>
      <option value="intl">{t('profilo.intl')}</option>
    </select>
  );
}
