// One line of a weekly list: its kind, three texts saved when they lose focus and the seven day
// values saved when committed. Negative or emptied values are 0: a week has no negative hours.
// On a supply the second text is its unit (`um`), which the printed total shows beside the
// quantity; the qualification a line may already hold stays as it was stored.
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

  const testo = (campo: CampoTesto, ph: string | null = null) => (
    <input
      key={campo}
      type="text"
      name={campo}
      value={riga[campo]}
      placeholder={ph ? t(ph) : undefined}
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
