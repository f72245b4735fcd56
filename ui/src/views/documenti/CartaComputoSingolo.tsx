// The "Computi singoli" card: one line per bill of the project, its title in bold, with the bill
// in PDF, Word, Excel and, when the profile allows it, XPWE.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Computo } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { type FormatoDocumento, useEsportaDocumento } from './esportaDocumento';
import { testiDocumento } from '../../lib/testiDocumento';

const COMANDI: ReadonlyArray<[FormatoDocumento, string, string]> = [
  ['pdf', 'PDF', 'export_computo_pdf'],
  ['docx', 'Word', 'export_computo_docx'],
  ['xlsx', 'Excel', 'export_computo_xlsx'],
  ['xpwe', 'XPWE', 'export_computo_xpwe'],
];

export function CartaComputoSingolo({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const esporta = useEsportaDocumento();
  const computi = useSignal<Computo[]>([]);
  // A failing list leaves the card without lines and shows nothing.
  useCaricamento(() => UiApi.listComputi(progetto.id), { applica: (c) => (computi.value = c), errore: false }, [
    progetto.id,
  ]);
  const xpwe = profiloMostraDocumento(progetto.profilo, 'xpwe');
  // A bill titled as the project's bill would be proposed the project bill card's file name: the
  // name then says that it is the single bill, so that neither file replaces the other.
  const nomeDelProgetto = `${td('elab.computo.tit')} - ${progetto.name}`;
  const nomeFile = (c: Computo, formato: FormatoDocumento) => {
    const proprio = formato === 'pdf' ? `${c.titolo} - ${progetto.name}` : c.titolo || td('elab.file.computo');
    return proprio === nomeDelProgetto ? td('elab.file.computoSingolo', c.titolo, progetto.name) : proprio;
  };
  const formati = COMANDI.filter(([f]) => f !== 'xpwe' || xpwe);

  return (
    <CartaDocumento
      id="computoSingolo"
      titolo={t('elab.computoSingolo.tit')}
      pill={t('scheda.computo')}
      pillSempre
      descrizione={t(xpwe ? 'elab.computoSingolo.desc' : 'elab.computoSingolo.descNoXpwe')}
      progetto={progetto}
    >
      {computi.value.map((c) => (
        <div key={c.id} class="riga-bottoni" data-computo={c.id}>
          <strong>{c.titolo}</strong>
          {formati.map(([formato, etichetta, comando]) => (
            <button
              key={formato}
              type="button"
              class="btn btn-sm"
              name={`computoSingolo-${formato}`}
              disabled={occupato}
              onClick={() =>
                void esporta({
                  nome: nomeFile(c, formato),
                  formato,
                  comando,
                  argomenti: { computoId: c.id },
                  fatto: formato === 'pdf' ? t('elab.msg.pdf') : t('elab.msg.computoEsportato', c.titolo),
                })
              }
            >
              {etichetta}
            </button>
          ))}
        </div>
      ))}
    </CartaDocumento>
  );
}
