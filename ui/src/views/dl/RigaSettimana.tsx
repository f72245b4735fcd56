// One line of a weekly list: its kind, three texts saved when they lose focus (each wrapping
// within its column) and the seven day values saved when committed. Negative or emptied values
// are 0: a week has no negative hours.
// On a supply the second text is its unit (`um`), which the printed total shows beside the
// quantity; the qualification a line may already hold stays as it was stored.
import { AutoTextarea } from '../../components/AutoTextarea';
import { NumberInput } from '../../components/NumberInput';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import type { RigaSettimanale } from '../../lib/tipi';
import { GIORNI, type Giorno, TIPI_SETTIMANALI, totaleRiga } from './settimanali';

type CampoTesto = 'nominativo' | 'qualifica' | 'um' | 'lavorazione';

interface Props {
  riga: RigaSettimanale;
  /** The line as shown now; `salva` also sends it. */
  onCambia: (riga: RigaSettimanale, salva: boolean) => void;
  onElimina: (riga: RigaSettimanale) => void;
}

const positivo = (v: number | null) => Math.max(0, v ?? 0);

export function RigaSettimana({ riga, onCambia, onElimina }: Props) {
  const t = useLingua();
  const segnaposto = TIPI_SETTIMANALI.find((k) => k.tipo === riga.tipo)?.segnaposto ?? null;

  // A name, a qualification or a work as long as real ones wraps within its narrow column, the
  // line growing taller, so that all of it stays in sight: the seven days and the total keep
  // their room. One line of text all the same: Enter leaves the field, as from a one-line field.
  const testo = (campo: CampoTesto, ph: string | null = null) => (
    <AutoTextarea
      key={campo}
      name={campo}
      value={riga[campo]}
      placeholder={ph ? t(ph) : undefined}
      onKeyDown={(e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        e.currentTarget.blur();
      }}
      onBlur={(e) => {
        const v = e.currentTarget.value;
        if (v !== riga[campo]) onCambia({ ...riga, [campo]: v }, true);
      }}
    />
  );

  const giorno = (g: Giorno) => (
    <NumberInput
      name={g}
      value={riga[g]}
      decimali={1}
      raggruppa={false}
      onChange={(v) => {
        if (positivo(v) !== riga[g]) onCambia({ ...riga, [g]: positivo(v) }, false);
      }}
      onCommit={(v) => onCambia({ ...riga, [g]: positivo(v) }, true)}
    />
  );

  return (
    <tr data-riga={riga.id}>
      <td>
        <select name="tipo" value={riga.tipo} onChange={(e) => onCambia({ ...riga, tipo: e.currentTarget.value }, true)}>
          {TIPI_SETTIMANALI.map((k) => (
            <option key={k.tipo} value={k.tipo}>
              {t(k.etichetta)}
            </option>
          ))}
        </select>
      </td>
      <td>{testo('nominativo')}</td>
      <td>{testo(riga.tipo === 'provvista' ? 'um' : 'qualifica', segnaposto)}</td>
      <td>{testo('lavorazione')}</td>
      {GIORNI.map((g) => (
        <td key={g} class="sett-giorno">
          {giorno(g)}
        </td>
      ))}
      <td class="destra numero" data-campo="totale">
        {UiFormat.num(totaleRiga(riga), 1, 3)}
      </td>
      <td>
        <button
          type="button"
          class="btn-icona"
          title={t('sett.riga.elimina.hint')}
          aria-label={t('sett.riga.elimina.hint')}
          onClick={() => onElimina(riga)}
        >
          ✕
        </button>
      </td>
    </tr>
  );
}
