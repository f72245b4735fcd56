// The card of the works director's visto on the invoices: one line per bill kept in simplified
// accounting, "Attestazione → PDF" and "Word", the bill's title shown when there are several.
// Listed while the accounting section is on, the profile allows it and at least one bill is in
// simplified mode (a failed list counts as none).
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Computo } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { useEsportaDocumento } from './esportaDocumento';
import { testiDocumento } from '../../lib/testiDocumento';

export function CartaVisto({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const esporta = useEsportaDocumento();
  const computi = useSignal<Computo[]>([]);
  useCaricamento(
    () => UiApi.listComputi(progetto.id),
    { applica: (c) => (computi.value = c.filter((x) => x.semplificata)), errore: false },
    [progetto.id],
  );

  if (
    !sezioneVisibile(sezioni.value, 'contabilita') ||
    !profiloMostraDocumento(progetto.profilo, 'vistofatture') ||
    computi.value.length === 0
  )
    return null;

  const piuComputi = computi.value.length > 1;
  const bottone = (c: Computo, formato: 'pdf' | 'docx', testo: string) => (
    <button
      type="button"
      class="btn btn-sm"
      name={`visto-${formato}`}
      disabled={occupato}
      onClick={() =>
        void esporta({
          nome: td('elab.file.visto', c.titolo),
          formato,
          comando: formato === 'pdf' ? 'export_visto_fatture_pdf' : 'export_visto_fatture_docx',
          argomenti: { computoId: c.id },
          fatto: formato === 'pdf' ? t('elab.msg.pdf') : t('elab.msg.visto'),
        })
      }
    >
      {testo}
    </button>
  );

  return (
    <CartaDocumento
      id="visto"
      titolo={t('elab.visto.tit')}
      pill={t('elab.pill.semplificata')}
      pillSempre
      descrizione={t('elab.visto.desc')}
      progetto={progetto}
    >
      {computi.value.map((c) => (
        <div class="elab-linea" data-computo={c.id} key={c.id}>
          {piuComputi && <span class="elab-linea-nome">{c.titolo}</span>}
          <div class="riga-bottoni">
            {bottone(c, 'pdf', t('elab.btn.visto'))}
            {bottone(c, 'docx', 'Word')}
          </div>
        </div>
      ))}
    </CartaDocumento>
  );
}
