// The labelled fields the works-direction editors share: a date saved at each change and a
// number saved when committed, each with an optional help text below it, outside the label, so
// that the label alone names the field.
import { DataInput } from '../../components/DataInput';
import { NumberInput } from '../../components/NumberInput';
import { useLingua } from '../../hooks/useLingua';

export function Aiuto({ chiave }: { chiave?: string | undefined }) {
  const t = useLingua();
  return chiave ? <p class="nota dl-cert-aiuto">{t(chiave)}</p> : null;
}

interface PropsData {
  name: string;
  etichetta: string;
  value: string | null;
  aiuto?: string | undefined;
  /** The date chosen, null when emptied. */
  onSalva: (valore: string | null) => void;
}

export function CampoData({ name, etichetta, value, aiuto, onSalva }: PropsData) {
  const t = useLingua();
  return (
    <>
      <label class="campo">
        <span>{t(etichetta)}</span>
        <DataInput name={name} value={value} onChange={onSalva} />
      </label>
      <Aiuto chiave={aiuto} />
    </>
  );
}

interface PropsNumero {
  name: string;
  etichetta: string;
  value: number;
  /** A count of days: shown and saved as a whole number, never below 0. */
  giorni: boolean;
  /** An amount in euro: committed in whole cents. */
  importo?: boolean;
  aiuto?: string | undefined;
  /** The committed value; an emptied field gives 0. */
  onSalva: (valore: number) => void;
}

export function CampoNumero({ name, etichetta, value, giorni, importo = false, aiuto, onSalva }: PropsNumero) {
  const t = useLingua();
  return (
    <>
      <label class="campo">
        <span>{t(etichetta)}</span>
        <NumberInput
          name={name}
          value={value}
          decimali={giorni ? 0 : 2}
          minimo={giorni ? 0 : undefined}
          centesimi={importo}
          onCommit={(v) => onSalva(v ?? 0)}
        />
      </label>
      <Aiuto chiave={aiuto} />
    </>
  );
}
