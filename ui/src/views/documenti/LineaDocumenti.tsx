// One line of a card that prints a record in several formats: "<title> → PDF" first (the
// record's title names the line), then one button per other format.
import { type FormatoDocumento, useEsportaDocumento } from './esportaDocumento';

/** A format of the line: its command, and its button label (none: "<title> → PDF"). */
export interface ComandoLinea {
  formato: FormatoDocumento;
  etichetta: string | null;
  comando: string;
}

interface Props {
  titolo: string;
  /** The default file name, without extension. */
  nome: string;
  /** The buttons' names are `<prefisso>-<formato>`. */
  prefisso: string;
  comandi: ReadonlyArray<ComandoLinea>;
  argomenti: Record<string, unknown>;
  /** The toast of a written file of this format. */
  fatto: (formato: FormatoDocumento) => string;
  occupato: boolean;
}

export function LineaDocumenti({ titolo, nome, prefisso, comandi, argomenti, fatto, occupato }: Props) {
  const esporta = useEsportaDocumento();
  return (
    <div class="riga-bottoni">
      {comandi.map(({ formato, etichetta, comando }) => (
        <button
          key={formato}
          type="button"
          class="btn btn-sm"
          name={`${prefisso}-${formato}`}
          disabled={occupato}
          onClick={() => void esporta({ nome, formato, comando, argomenti, fatto: fatto(formato) })}
        >
          {etichetta ?? `${titolo} → PDF`}
        </button>
      ))}
    </div>
  );
}
