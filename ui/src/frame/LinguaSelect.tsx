import { useLingua } from '../hooks/useLingua';
import type { Lingua } from '../i18n';
import { LINGUE_INTERFACCIA } from '../lib/lingue';
import { linguaAttiva } from '../lib/testi';
import { setLingua } from '../stores/lingua';

/** The header's language selector: the five ids in capitals. */
export function LinguaSelect() {
  const t = useLingua();
  return (
    <select
      class="lingua-select"
      name="linguaInterfaccia"
      title={t('lingua.interfaccia')}
      aria-label={t('lingua.interfaccia')}
      value={linguaAttiva.value}
      onChange={(e) => void setLingua(e.currentTarget.value as Lingua)}
    >
      {LINGUE_INTERFACCIA.map((l) => (
        <option value={l.id}>{l.id.toUpperCase()}</option>
      ))}
    </select>
  );
}
