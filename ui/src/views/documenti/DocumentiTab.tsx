// The project's documents tab: two sub-tabs, the documents ("Elaborati") and the register of
// issued documents. The first shows the toolbar, with the two generate-all buttons, and the grid
// of the cards that the subsystems add (see carte.ts), in the fixed order; the tab keeps nothing
// between visits.
import { useSignal } from '@preact/signals';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { apriFile } from '../../lib/dialoghiFile';
import { tPlurale } from '../../lib/testi';
import type { Project } from '../../lib/tipi';
import { CARTE, ORDINE_CARTE } from './carte';
import { DocumentiEmessiPanel } from './DocumentiEmessiPanel';
import { documentiDaGenerare, type FormatoTutti, generaInCartella } from './generaTutti';

type SottoScheda = 'elaborati' | 'emessi';

export function DocumentiTab({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const sotto = useSignal<SottoScheda>('elaborati');
  // Set by generate-all while it runs: every card button and both generate-all buttons are
  // disabled meanwhile (the sub-tab buttons are not).
  const occupato = useSignal(false);
  const toast = useToast();
  const erroreToast = useErroreToast();

  // Busy from the folder choice to the last document, however the run ends.
  const generaTutti = async (formato: FormatoTutti) => {
    if (occupato.peek()) return;
    const cartella = await apriFile({ directory: true, title: t('elab.cartella') });
    if (typeof cartella !== 'string' || occupato.peek()) return;
    occupato.value = true;
    try {
      const documenti = await documentiDaGenerare(progetto, formato);
      const { prodotti, saltati } = await generaInCartella(documenti, cartella, formato, (nome, messaggio) =>
        toast(t('elab.err.su', nome, messaggio), 'error'),
      );
      if (prodotti > 0) {
        const nota = saltati > 0 ? ` ${t('elab.tutti.saltati', saltati, formato.toUpperCase())}` : '';
        toast(tPlurale('elab.tutti.fatti', prodotti, nota, ''), 'success');
      } else {
        toast(t('elab.tutti.nessuno'), 'error');
      }
    } catch (e) {
      erroreToast(e instanceof Error ? e.message : e);
    } finally {
      occupato.value = false;
    }
  };

  const bottone = (id: SottoScheda, testo: string) => (
    <button
      type="button"
      role="tab"
      class={`btn btn-sm ${sotto.value === id ? 'btn-primary' : 'btn-ghost'}`}
      aria-selected={sotto.value === id}
      data-sotto={id}
      onClick={() => (sotto.value = id)}
    >
      {testo}
    </button>
  );

  return (
    <div class="elaborati">
      <div class="elab-sotto" role="tablist">
        {bottone('elaborati', t('scheda.elaborati'))}
        {bottone('emessi', t('elab.tab.emessi'))}
      </div>
      {sotto.value === 'emessi' ? (
        <DocumentiEmessiPanel projectId={progetto.id} />
      ) : (
        <>
          <div class="elab-barra">
            <span class="nota">{t('elab.intro')}</span>
            <span class="spazio" />
            <button
              type="button"
              class="btn btn-sm btn-primary"
              name="tutti-pdf"
              title={t('elab.tutti.pdf.tit')}
              disabled={occupato.value}
              onClick={() => void generaTutti('pdf')}
            >
              {occupato.value ? t('elab.generazione') : t('elab.tutti.pdf')}
            </button>
            <button
              type="button"
              class="btn btn-sm"
              name="tutti-docx"
              title={t('elab.tutti.word.tit')}
              disabled={occupato.value}
              onClick={() => void generaTutti('docx')}
            >
              {t('elab.tutti.word')}
            </button>
          </div>
          <div class="elab-griglia">
            {ORDINE_CARTE.map((id) => {
              const Carta = CARTE[id];
              return Carta ? <Carta key={id} progetto={progetto} occupato={occupato.value} /> : null;
            })}
          </div>
        </>
      )}
    </div>
  );
}
