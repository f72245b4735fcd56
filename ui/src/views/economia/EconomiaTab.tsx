// The "Economia" tab: the project's day-work lists in the side panel, the chosen one in the
// editor with its items and its totals by kind.
import { SchedaListe } from '../../components/SchedaListe';
import type { PropsScheda } from '../../frame/schede';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { testiDocumentoPronti } from '../../lib/testiDocumento';
import type { ListaEconomia } from '../../lib/tipi';
import { EconomiaEditor } from './EconomiaEditor';

export function EconomiaTab({ progetto }: PropsScheda) {
  const t = useLingua();
  return (
    <SchedaListe<ListaEconomia>
      prefisso="economia"
      projectId={progetto.id}
      carica={UiApi.listListeEconomia}
      crea={async (projectId) =>
        UiApi.createListaEconomia(projectId, (await testiDocumentoPronti(progetto.docLang))('eco.titoloNuovo'))
      }
      elimina={UiApi.deleteListaEconomia}
      conferma={(lista) => ({
        titolo: t('eco.elimina.tit', lista.titolo),
        testo: t('eco.elimina.testo'),
        etichettaOk: t('eco.elimina.ok'),
      })}
      pannello={{ nome: 'economia', titolo: t('eco.panel.tit') }}
      bottoneNuova={{ name: 'nuova-lista-economia', testo: t('eco.nuova') }}
      vuoto={{ editor: t('eco.vuoto'), elenco: t('eco.nessuna') }}
      editor={(lista, rinominata) => <EconomiaEditor key={lista.id} lista={lista} onRinominata={rinominata} />}
    />
  );
}
