// The comparison card: two selectors of the project's bills (A → B) and the comparison printed
// as PDF or Word. Listed while the comparisons section is on, for every profile.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import type { Computo } from '../../lib/tipi';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import type { PropsCarta } from './carte';
import { CartaDocumento } from './CartaDocumento';
import { useEsportaDocumento } from './esportaDocumento';
import { testiDocumento } from '../../lib/testiDocumento';

const FORMATI = [
  { formato: 'pdf', etichetta: 'PDF', comando: 'export_raffronti_pdf', fatto: 'elab.msg.pdf' },
  { formato: 'docx', etichetta: 'Word', comando: 'export_raffronti_docx', fatto: 'elab.msg.raffronto' },
] as const;

export function CartaRaffronto({ progetto, occupato }: PropsCarta) {
  const t = useLingua();
  const td = testiDocumento(progetto.docLang);
  const toast = useToast();
  const esporta = useEsportaDocumento();
  const computi = useSignal<Computo[]>([]);
  const computoA = useSignal('');
  const computoB = useSignal('');
  // A choice still in the list survives a reload of it; otherwise the first and the second
  // bill, or the first twice.
  useCaricamento(
    () => UiApi.listComputi(progetto.id),
    {
      applica: (elenco) => {
        const tiene = (id: string) => (elenco.some((c) => c.id === id) ? id : '');
        computi.value = elenco;
        computoA.value = tiene(computoA.value) || (elenco[0]?.id ?? '');
        computoB.value = tiene(computoB.value) || ((elenco[1] ?? elenco[0])?.id ?? '');
      },
      errore: false,
    },
    [progetto.id],
  );

  if (!sezioneVisibile(sezioni.value, 'raffronti')) return null;

  const stampa = (f: (typeof FORMATI)[number]) => {
    if (!computoA.value || !computoB.value) {
      toast(t('elab.err.raffronto'), 'error');
      return;
    }
    void esporta({
      nome: td('elab.file.raffronto', progetto.name),
      formato: f.formato,
      comando: f.comando,
      argomenti: { computoA: computoA.value, computoB: computoB.value },
      fatto: t(f.fatto),
    });
  };

  const selettore = (nome: string, valore: string, scegli: (id: string) => void) => (
    <select
      name={nome}
      value={valore}
      disabled={occupato}
      onChange={(e) => scegli((e.target as HTMLSelectElement).value)}
    >
      {computi.value.map((c) => (
        <option key={c.id} value={c.id}>
          {c.titolo}
        </option>
      ))}
    </select>
  );

  return (
    <CartaDocumento
      id="raffronto"
      titolo={t('elab.raffronto.tit')}
      pill={t('scheda.raffronti')}
      pillSempre
      descrizione={t('elab.raffronto.desc')}
      progetto={progetto}
    >
      <div class="riga-bottoni">
        {selettore('raffrontoA', computoA.value, (id) => (computoA.value = id))}
        <span aria-hidden="true">→</span>
        {selettore('raffrontoB', computoB.value, (id) => (computoB.value = id))}
      </div>
      <div class="riga-bottoni">
        {FORMATI.map((f) => (
          <button
            key={f.formato}
            type="button"
            class="btn btn-sm"
            name={`raffronto-${f.formato}`}
            disabled={occupato}
            onClick={() => stampa(f)}
          >
            {f.etichetta}
          </button>
        ))}
      </div>
    </CartaDocumento>
  );
}
