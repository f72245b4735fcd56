// The language of a project's documents: one of the five, or empty for the interface's own.
import { useLingua } from '../hooks/useLingua';
import { LINGUE_INTERFACCIA } from '../lib/lingue';

interface Props {
  value: string;
  onChange: (value: string) => void;
}

export function LinguaDocumentiSelect({ value, onChange }: Props) {
  const t = useLingua();
  return (
    <select name="docLang" value={value} onChange={(e) => onChange(e.currentTarget.value)}>
      <option value="">{t('lingua.comeInterfaccia')}</option>
      {LINGUE_INTERFACCIA.map((l) => (
        <option value={l.id}>{l.nome}</option>
      ))}
    </select>
  );
}
