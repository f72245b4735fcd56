// The "Ferri e volumi" tab: the project's reinforcement-bar and volume lists in the side panel,
// the chosen one in the editor with its rows and its two totals.
import { SchedaListe } from '../../components/SchedaListe';
import type { PropsScheda } from '../../frame/schede';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { testiDocumentoPronti } from '../../lib/testiDocumento';
import type { FerriLista } from '../../lib/tipi';
import { FerriEditor } from './FerriEditor';

export function FerriTab({ progetto }: PropsScheda) {
  const t = useLingua();
  return (
    <SchedaListe<FerriLista>
      prefisso="ferri"
      projectId={progetto.id}
      carica={UiApi.listFerriListe}
      crea={async (projectId) =>
        UiApi.createFerriLista(projectId, (await testiDocumentoPronti(progetto.docLang))('ferri.lista.titolo'))
      }
      elimina={UiApi.deleteFerriLista}
      conferma={(lista) => ({
        titolo: t('ferri.elimina.tit', lista.titolo),
        testo: t('ferri.elimina.testo'),
        etichettaOk: t('ferri.elimina.ok'),
      })}
      pannello={{ nome: 'ferri', titolo: t('scheda.ferri') }}
      bottoneNuova={{ name: 'nuovo-computo-ferri', testo: t('ferri.nuovo') }}
      vuoto={{ editor: t('ferri.editor.vuoto'), elenco: t('ferri.vuoto') }}
      editor={(lista, rinominata) => <FerriEditor key={lista.id} lista={lista} onRinominata={rinominata} />}
    />
  );
}
