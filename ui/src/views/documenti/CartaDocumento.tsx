// One card of the documents tab: its title, its legal pill (only for the Italian profile), its
// description and its buttons; the cards of the subsystems are built on it.
import type { ComponentChildren, FunctionComponent } from 'preact';
import { useLingua } from '../../hooks/useLingua';
import { profiloItaliano } from '../../stores/profilo';
import { sezioni } from '../../stores/sezioni';
import type { Project } from '../../lib/tipi';
import type { PropsCarta as PropsCartaGriglia } from './carte';
import { type ComandiDocumento, type DocumentoProgetto, documentoListato } from './documentiProgetto';
import { useEsportaDocumento } from './esportaDocumento';
import { testiDocumento } from '../../lib/testiDocumento';

interface PropsCarta {
  id: string;
  titolo: string;
  /** The pill's text; `pillSempre` shows it for every profile, else only for "it". */
  pill?: string;
  pillSempre?: boolean;
  descrizione: string;
  progetto: Project;
  children?: ComponentChildren;
}

export function CartaDocumento({ id, titolo, pill, pillSempre, descrizione, progetto, children }: PropsCarta) {
  const mostraPill = pill && (pillSempre || profiloItaliano(progetto.profilo));
  return (
    <section class="card elab-carta" data-carta={id}>
      <div class="elab-carta-testa">
        <h3 class="card-titolo">{titolo}</h3>
        {mostraPill && <span class="pill pill-info">{pill}</span>}
      </div>
      <p class="nota">{descrizione}</p>
      {children}
    </section>
  );
}

interface PropsDocumento {
  id: string;
  /** Dictionary key of the title; the description's key has "desc" in place of "tit". */
  chiaveTitolo: string;
  pill?: string;
  /** Shows the pill for every profile, as the cards that list records do. */
  pillSempre?: boolean;
  comandi: ComandiDocumento;
  progetto: Project;
  occupato: boolean;
  /** Dictionary key of the default name, {0} the project's name; "<title> - <project>" when absent. */
  chiaveNomeFile?: string;
  /** Dictionary key of the toast after a file other than PDF; "elab.msg.docGenerato" when absent. */
  chiaveFatto?: string;
  /** Dictionary key of the description; the title's key with "desc" in place of "tit" when absent. */
  chiaveDescrizione?: string;
}

const ETICHETTE: Record<'pdf' | 'docx' | 'xlsx', string> = { pdf: 'PDF', docx: 'Word', xlsx: 'Excel' };

/**
 * A document card of the project: "PDF", then "Word", then "Excel" where it has a command;
 * default name "<title> - <project>", toast "elab.msg.pdf" or "elab.msg.docGenerato".
 */
export function CartaDocumentoProgetto({
  id,
  chiaveTitolo,
  pill,
  pillSempre,
  comandi,
  progetto,
  occupato,
  chiaveNomeFile,
  chiaveFatto,
  chiaveDescrizione,
}: PropsDocumento) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const esporta = useEsportaDocumento();
  const titolo = t(chiaveTitolo);
  const formati = (['pdf', 'docx', 'xlsx'] as const).filter((f) => comandi[f]);
  return (
    <CartaDocumento
      id={id}
      titolo={titolo}
      pill={pill}
      pillSempre={pillSempre}
      descrizione={t(chiaveDescrizione ?? chiaveTitolo.replace(/tit$/, 'desc'))}
      progetto={progetto}
    >
      <div class="riga-bottoni">
        {formati.map((f) => (
          <button
            key={f}
            type="button"
            class="btn btn-sm"
            name={`${id}-${f}`}
            disabled={occupato}
            onClick={() =>
              void esporta({
                nome: chiaveNomeFile ? td(chiaveNomeFile, progetto.name) : `${td(chiaveTitolo)} - ${progetto.name}`,
                formato: f,
                comando: comandi[f]!,
                argomenti: { projectId: progetto.id },
                fatto: f === 'pdf' ? t('elab.msg.pdf') : chiaveFatto ? t(chiaveFatto) : t('elab.msg.docGenerato', titolo),
              })
            }
          >
            {ETICHETTE[f]}
          </button>
        ))}
      </div>
    </CartaDocumento>
  );
}

/** The card of a row of the project's document table, drawn while the row is listed. */
export function cartaProgetto(documento: DocumentoProgetto): FunctionComponent<PropsCartaGriglia> {
  return ({ progetto, occupato }) =>
    documentoListato(documento, progetto.profilo, sezioni.value) ? (
      <CartaDocumentoProgetto
        id={documento.id}
        chiaveTitolo={documento.chiaveTitolo}
        pill={documento.pill}
        comandi={documento.comandi}
        progetto={progetto}
        occupato={occupato}
      />
    ) : null;
}
