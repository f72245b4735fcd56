// The weekly lists' card: one line per week, "Settimana dal …" with its PDF and Word buttons.
// Listed while the works-direction section is on, the profile allows it and the project has at
// least one list (a failed list counts as none).
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { ListaSettimanale } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { useEsportaDocumento } from './esportaDocumento';
import { testiDocumento } from '../../lib/testiDocumento';

export function CartaSettimanali({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const esporta = useEsportaDocumento();
  const liste = useSignal<ListaSettimanale[]>([]);
  useCaricamento(
    () => UiApi.listListeSettimanali(progetto.id),
    { applica: (l) => (liste.value = l), errore: false },
    [progetto.id],
  );

  if (
    !sezioneVisibile(sezioni.value, 'dl') ||
    !profiloMostraDocumento(progetto.profilo, 'settimanali') ||
    liste.value.length === 0
  )
    return null;

  const bottone = (l: ListaSettimanale, formato: 'pdf' | 'docx', testo: string) => (
    <button
      type="button"
      class="btn btn-sm"
      name={`settimanale-${formato}`}
      disabled={occupato}
      onClick={() =>
        void esporta({
          nome: td('elab.file.listaSett', l.dataInizio, progetto.name),
          formato,
          comando: formato === 'pdf' ? 'export_lista_settimanale_pdf' : 'export_lista_settimanale_docx',
          argomenti: { id: l.id },
          fatto: formato === 'pdf' ? t('elab.msg.pdf') : t('elab.msg.listaSett'),
        })
      }
    >
      {testo}
    </button>
  );

  return (
    <CartaDocumento
      id="settimanali"
      titolo={t('elab.settimanali.tit')}
      pill="All. II.14 art. 12 c.3"
      pillSempre
      descrizione={t('elab.settimanali.desc')}
      progetto={progetto}
    >
      {liste.value.map((l) => (
        <div class="elab-linea" data-lista={l.id} key={l.id}>
          <span class="elab-linea-nome">{t('elab.settimana', UiFormat.date(l.dataInizio))}</span>
          <div class="riga-bottoni">
            {bottone(l, 'pdf', 'PDF')}
            {bottone(l, 'docx', 'Word')}
          </div>
        </div>
      ))}
    </CartaDocumento>
  );
}
