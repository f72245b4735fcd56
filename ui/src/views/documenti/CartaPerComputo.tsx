// A card of the documents tab with one line per bill of the project, the bill's title shown
// when the project has more than one, and the same buttons on every line ({computoId, outPath}
// each). The final bundles and the schedule are built on it.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Computo } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { IdCarta, PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { type FormatoDocumento, useEsportaDocumento } from './esportaDocumento';
import { testiDocumento } from '../../lib/testiDocumento';

/** One button of every line: its label and toast keys (a literal label when `etichettaLetterale`). */
export interface BottoneComputo {
  formato: FormatoDocumento;
  etichetta: string;
  etichettaLetterale?: boolean;
  comando: string;
  fatto: string;
}

export interface CartaComputi {
  id: IdCarta;
  titolo: string;
  descrizione: string;
  /** A dictionary key, or a literal text when `pillLetterale`. */
  pill: string;
  pillLetterale?: boolean;
  /** The section that must be on for the card to be listed; none: always. */
  sezione?: 'contabilita';
  /** The default file name's key, filled with the bill's title. */
  nomeFile: string;
  bottoni: ReadonlyArray<BottoneComputo>;
}

export function CartaPerComputo({ progetto, occupato, carta }: PropsCarta & { carta: CartaComputi }) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const esporta = useEsportaDocumento();
  const computi = useSignal<Computo[]>([]);
  // A failing list leaves the card without lines.
  useCaricamento(() => UiApi.listComputi(progetto.id), { applica: (c) => (computi.value = c), errore: false }, [
    progetto.id,
  ]);

  if (carta.sezione && !sezioneVisibile(sezioni.value, carta.sezione)) return null;
  if (!profiloMostraDocumento(progetto.profilo, carta.id)) return null;

  const piuComputi = computi.value.length > 1;
  return (
    <CartaDocumento
      id={carta.id}
      titolo={t(carta.titolo)}
      pill={carta.pillLetterale ? carta.pill : t(carta.pill)}
      pillSempre
      descrizione={t(carta.descrizione)}
      progetto={progetto}
    >
      {computi.value.map((c) => (
        <div class="elab-linea" data-computo={c.id} key={c.id}>
          {piuComputi && <span class="elab-linea-nome">{c.titolo}</span>}
          <div class="riga-bottoni">
            {carta.bottoni.map((b) => (
              <button
                key={b.formato}
                type="button"
                class="btn btn-sm"
                name={`${carta.id}-${b.formato}`}
                disabled={occupato}
                onClick={() =>
                  void esporta({
                    nome: td(carta.nomeFile, c.titolo),
                    formato: b.formato,
                    comando: b.comando,
                    argomenti: { computoId: c.id },
                    fatto: t(b.fatto),
                  })
                }
              >
                {b.etichettaLetterale ? b.etichetta : t(b.etichetta)}
              </button>
            ))}
          </div>
        </div>
      ))}
    </CartaDocumento>
  );
}
