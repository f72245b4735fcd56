import { DataInput } from '../../components/DataInput';
import { MeseInput } from '../../components/MeseInput';
import type { CambiaValori, ValoriAnagrafica } from './valori';

type ChiaveTesto = {
  [K in keyof ValoriAnagrafica]: ValoriAnagrafica[K] extends string ? K : never;
}[keyof ValoriAnagrafica];

interface Props {
  chiave: ChiaveTesto;
  etichetta: string;
  valori: ValoriAnagrafica;
  cambia: CambiaValori;
  segnaposto?: string;
  tipo?: 'text' | 'date' | 'month';
}

/** A labelled one-line field bound to one value of the tab. */
export function CampoTesto({ chiave, etichetta, valori, cambia, segnaposto, tipo = 'text' }: Props) {
  if (tipo === 'date')
    return (
      <label class="campo">
        <span>{etichetta}</span>
        <DataInput name={chiave} value={valori[chiave] || null} onChange={(v) => cambia({ [chiave]: v ?? '' })} />
      </label>
    );
  if (tipo === 'month')
    return (
      <label class="campo">
        <span>{etichetta}</span>
        <MeseInput name={chiave} value={valori[chiave] || null} onChange={(v) => cambia({ [chiave]: v ?? '' })} />
      </label>
    );
  return (
    <label class="campo">
      <span>{etichetta}</span>
      <input
        type="text"
        name={chiave}
        placeholder={segnaposto}
        value={valori[chiave]}
        onInput={(e) => cambia({ [chiave]: e.currentTarget.value })}
      />
    </label>
  );
}
