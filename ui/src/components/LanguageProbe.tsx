import { useSignal } from '@preact/signals';
import { LINGUE, loadDictionary, type Lingua } from '../i18n';

/** Loads a dictionary on demand and shows its name and locale. */
export function LanguageProbe() {
  const shown = useSignal('');

  async function choose(lingua: Lingua) {
    const dictionary = await loadDictionary(lingua);
    shown.value = dictionary
      ? `${dictionary['$nome']} (${dictionary['$locale']})`
      : 'dizionario non disponibile';
  }

  return (
    <section class="riquadro">
      <h2>Dizionari</h2>
      <label>
        Lingua
        <select name="lingua" onChange={(e) => choose(e.currentTarget.value as Lingua)}>
          <option value="">—</option>
          {LINGUE.map((l) => (
            <option value={l}>{l}</option>
          ))}
        </select>
      </label>
      <p class="lingua" data-testid="lingua">
        {shown}
      </p>
    </section>
  );
}
