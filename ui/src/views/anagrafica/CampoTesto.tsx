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
  tipo?: 'text' | 'date';
}

/** A labelled one-line field bound to one value of the tab. */
export function CampoTesto({ chiave, etichetta, valori, cambia, segnaposto, tipo = 'text' }: Props) {
  return (
    <label class="campo">
      <span>{etichetta}</span>
      <input
        type={tipo}
        name={chiave}
        placeholder={segnaposto}
        value={valori[chiave]}
        onInput={(e) => cambia({ [chiave]: e.currentTarget.value })}
      />
    </label>
  );
}
