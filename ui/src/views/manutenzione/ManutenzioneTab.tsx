// The project's maintenance tab: the plan's introduction in a rich-text editor, or the form of
// the selected sheet, beside a side panel with the editor's tools and the list of sheets. The
// plan's documents are printed from the documents tab.
import { useSignal } from '@preact/signals';
import { useCallback } from 'preact/hooks';
import { useEditorRicco } from '../../components/editor/useEditorRicco';
import type { PropsScheda } from '../../frame/schede';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { UiApi } from '../../lib/api';
import type { SchedaManutenzione, SchedaManutenzioneInput } from '../../lib/tipi';
import { ManutenzionePanel } from './ManutenzionePanel';
import { PremessaEditor } from './PremessaEditor';
import { SchedaManutenzioneEditor } from './SchedaManutenzioneEditor';
import './manutenzione.css';

export function ManutenzioneTab({ progetto }: PropsScheda) {
  // A project of its own starts from nothing: no selection, no half-loaded list of another one.
  return <PianoManutenzione key={progetto.id} projectId={progetto.id} docLang={progetto.docLang} />;
}

function PianoManutenzione({ projectId, docLang }: { projectId: string; docLang: string | null }) {
  const erroreToast = useErroreToast();
  const schede = useSignal<SchedaManutenzione[]>([]);
  const selezionata = useSignal<string | null>(null);
  const premessa = useSignal('');
  const caricato = useSignal(false);
  const sezione = useSignal('testo');
  // Sheet saves go out in order. The sheets are read through the same queue, and a sheet made
  // while they are on their way waits for them: their answer, read before the new sheet
  // existed, would otherwise replace the list that shows it and close its form.
  const inOrdine = useInSequenza();

  useCaricamento(
    () =>
      inOrdine(() =>
        Promise.all([UiApi.listSchedeManutenzione(projectId), UiApi.getPianoManutenzionePremessa(projectId)]),
      ),
    {
      applica: ([lista, testo]) => {
        schede.value = lista;
        premessa.value = testo;
        caricato.value = true;
      },
    },
    [projectId],
  );

  const editor = useEditorRicco({
    onTesto: (html) => (premessa.value = html),
    salva: async (html) => {
      premessa.value = html;
      try {
        await UiApi.setPianoManutenzionePremessa(projectId, html);
      } catch (e) {
        erroreToast(e);
      }
    },
  });

  // A change is kept in the list at once, not when its save answers: a sheet chosen again
  // before that must show what was typed, and its next save must not send the older text back.
  // A failure says so and keeps what is shown, as the other editors do.
  const aggiornaScheda = useCallback(async (id: string, input: SchedaManutenzioneInput) => {
    schede.value = schede.value.map((s) => (s.id === id ? { ...s, ...input } : s));
    try {
      await inOrdine(() => UiApi.updateSchedaManutenzione(id, input));
    } catch (e) {
      erroreToast(e);
    }
  }, []);

  const scegli = (id: string | null) => {
    selezionata.value = id;
    if (id !== null) sezione.value = 'scheda';
  };

  const scelta = schede.value.find((s) => s.id === selezionata.value) ?? null;

  return (
    <div class="vista-pannello man">
      <div class="vista-pannello-corpo">
        <section class="card man-corpo">
          {scelta ? (
            <SchedaManutenzioneEditor key={scelta.id} scheda={scelta} onSalva={aggiornaScheda} />
          ) : (
            <PremessaEditor editor={editor} html={premessa.value} pronto={caricato.value} />
          )}
        </section>
      </div>
      <ManutenzionePanel
        projectId={projectId}
        docLang={docLang}
        editor={scelta ? null : editor}
        schede={schede}
        inOrdine={inOrdine}
        selezionata={selezionata.value}
        onScegli={scegli}
        sezione={sezione}
      />
    </div>
  );
}
