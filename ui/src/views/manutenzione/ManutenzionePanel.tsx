// The side panel of the maintenance tab: with the introduction shown, the editor's tools (text,
// pictures, tables and notes) and the sheets; with a sheet shown, the sheets only. The tools act
// on the editor's last selection and leave the focus in its area.
import type { Signal } from '@preact/signals';
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { BottoneEditor, GruppoEditor } from '../../components/editor/EditorRicco';
import { numeroDiCelle } from '../../components/editor/comandi';
import type { EditorRiccoStato } from '../../components/editor/useEditorRicco';
import { CtxPanel, type SezionePannello } from '../../components/CtxPanel';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import type { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { testiDocumentoPronti } from '../../lib/testiDocumento';
import type { SchedaManutenzione } from '../../lib/tipi';

const DIMENSIONI = [9, 10, 11, 12, 14, 16, 18, 20, 24];
const MAX_RIGHE = 30;
const MAX_COLONNE = 12;

interface Props {
  projectId: string;
  /** The project's documents language: a new sheet's element is named in it. */
  docLang: string | null;
  /** The introduction's editor, or null while a sheet is shown. */
  editor: EditorRiccoStato | null;
  schede: Signal<SchedaManutenzione[]>;
  /** The tab's queue: the list is read through it, and a new sheet is made through it too. */
  inOrdine: ReturnType<typeof useInSequenza>;
  selezionata: string | null;
  onScegli: (id: string | null) => void;
  sezione: Signal<string>;
}


function SezioneTesto({ editor }: { editor: EditorRiccoStato }) {
  const t = useLingua();
  const dimensione = useSignal(12);
  const b = (chiave: string, azione: () => void) => (
    <BottoneEditor key={chiave} onClick={azione}>
      {t(chiave)}
    </BottoneEditor>
  );
  return (
    <>
      <GruppoEditor titolo={t('man.stile')}>
        {b('man.stile.titolo', () => editor.blocco('h1'))}
        {b('man.stile.sottotitolo', () => editor.blocco('h2'))}
        {b('man.stile.corpo', () => editor.blocco('p'))}
      </GruppoEditor>
      <label class="campo">
        <span>{t('man.dimensione')}</span>
        <select
          value={dimensione.value}
          onChange={(e) => {
            dimensione.value = Number(e.currentTarget.value);
            editor.dimensione(dimensione.value);
          }}
        >
          {DIMENSIONI.map((d) => (
            <option key={d} value={d}>{`${d} pt`}</option>
          ))}
        </select>
      </label>
      <GruppoEditor titolo={t('man.carattere')}>
        {b('man.grassetto', () => editor.comando('bold'))}
        {b('man.corsivo', () => editor.comando('italic'))}
        {b('man.sottolineato', () => editor.comando('underline'))}
      </GruppoEditor>
      <GruppoEditor titolo={t('man.elenchi')}>
        {b('man.punti', () => editor.comando('insertUnorderedList'))}
        {b('man.numeri', () => editor.comando('insertOrderedList'))}
      </GruppoEditor>
      <GruppoEditor titolo={t('man.allineamento')}>
        {b('man.all.sx', () => editor.comando('justifyLeft'))}
        {b('man.all.centro', () => editor.comando('justifyCenter'))}
        {b('man.all.dx', () => editor.comando('justifyRight'))}
        {b('man.all.giustifica', () => editor.comando('justifyFull'))}
      </GruppoEditor>
      <GruppoEditor titolo={t('man.formattazione')}>{b('man.pulisci', editor.pulisci)}</GruppoEditor>
    </>
  );
}

function SezioneImmagine({ editor }: { editor: EditorRiccoStato }) {
  const t = useLingua();
  const scelta = useRef<HTMLInputElement>(null);
  return (
    <>
      <BottoneEditor class="btn btn-sm editor-largo" onClick={() => scelta.current?.click()}>
        {t('man.img.aggiungi')}
      </BottoneEditor>
      <input
        ref={scelta}
        type="file"
        accept="image/*"
        hidden
        onChange={(e) => {
          const file = e.currentTarget.files?.[0];
          e.currentTarget.value = '';
          if (file) void editor.inserisciImmagine(file);
        }}
      />
      <p class="nota">{t('man.img.nota')}</p>
    </>
  );
}

function SezioneTabella({ editor }: { editor: EditorRiccoStato }) {
  const t = useLingua();
  const righe = useSignal('3');
  const colonne = useSignal('3');
  return (
    <>
      <h4>{t('man.tab.inserisci')}</h4>
      <div class="editor-celle">
        <label class="campo">
          <span>{t('man.tab.righe')}</span>
          <input type="number" min={1} max={MAX_RIGHE} value={righe.value} onInput={(e) => (righe.value = e.currentTarget.value)} />
        </label>
        <label class="campo">
          <span>{t('man.tab.col')}</span>
          <input type="number" min={1} max={MAX_COLONNE} value={colonne.value} onInput={(e) => (colonne.value = e.currentTarget.value)} />
        </label>
      </div>
      <BottoneEditor
        class="btn btn-sm editor-largo"
        onClick={() => editor.tabella(numeroDiCelle(righe.value, MAX_RIGHE), numeroDiCelle(colonne.value, MAX_COLONNE))}
      >
        {t('man.tab.btnInserisci')}
      </BottoneEditor>
      <BottoneEditor class="btn btn-sm editor-largo" onClick={() => editor.nota(t('editor.nota'))}>
        {t('man.nota.aggiungi')}
      </BottoneEditor>
    </>
  );
}

function SezioneSchede({ projectId, docLang, schede, inOrdine, selezionata, onScegli }: Omit<Props, 'editor' | 'sezione'>) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();

  const nuova = async () => {
    try {
      const td = await testiDocumentoPronti(docLang);
      const s = await inOrdine(() => UiApi.createSchedaManutenzione(projectId, td('man.elemento.nuovo')));
      schede.value = [...schede.value, s];
      onScegli(s.id);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (s: SchedaManutenzione) => {
    const si = await conferma({
      titolo: t('man.elimina.tit', s.elemento),
      testo: t('man.elimina.testo'),
      etichettaOk: t('man.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteSchedaManutenzione(s.id);
    } catch (e) {
      erroreToast(e);
      return;
    }
    schede.value = schede.value.filter((x) => x.id !== s.id);
    if (s.id === selezionata) onScegli(null);
  };

  return (
    <>
      <button type="button" class="btn btn-sm editor-largo" onClick={() => void nuova()}>
        {t('man.nuova')}
      </button>
      <ul class="ctx-elenco">
        <li class={selezionata === null ? 'attiva' : ''}>
          <button type="button" class="ctx-voce" onClick={() => onScegli(null)}>
            {t('man.premessa')}
          </button>
        </li>
        {schede.value.map((s) => (
          <li key={s.id} class={s.id === selezionata ? 'attiva' : ''}>
            <button type="button" class="ctx-voce" onClick={() => onScegli(s.id)}>
              {s.elemento}
            </button>
            <button
              type="button"
              class="btn-icona"
              title={t('man.elimina.ok')}
              aria-label={t('man.elimina.ok')}
              onClick={() => void elimina(s)}
            >
              ✕
            </button>
          </li>
        ))}
      </ul>
      <p class="nota">{t('man.stampaNota')}</p>
    </>
  );
}

export function ManutenzionePanel({ editor, sezione, ...elenco }: Props) {
  const t = useLingua();
  const schede: SezionePannello = {
    id: 'scheda',
    titolo: t('man.sec.schede'),
    icona: '▦',
    contenuto: <SezioneSchede {...elenco} />,
  };
  const sezioni: SezionePannello[] = editor
    ? [
        { id: 'testo', titolo: t('man.sec.testo'), icona: 'T', contenuto: <SezioneTesto editor={editor} /> },
        { id: 'immagine', titolo: t('man.sec.immagine'), icona: '▣', contenuto: <SezioneImmagine editor={editor} /> },
        { id: 'tabella', titolo: t('man.sec.tabella'), icona: '⊞', contenuto: <SezioneTabella editor={editor} /> },
        schede,
      ]
    : [schede];
  return (
    <CtxPanel
      nome="manutenzione"
      titolo={t('scheda.manutenzione')}
      sezioni={sezioni}
      attiva={sezione.value}
      onAttiva={(id) => (sezione.value = id)}
    />
  );
}
