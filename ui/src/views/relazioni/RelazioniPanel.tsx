// The side panel of the reports tab: the text tools, the picture, table and note of the sheet
// that was clicked, and the list of reports with the two templates. The tools act on the
// editor's last selection and leave the focus in its area.
import type { Signal } from '@preact/signals';
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { BottoneEditor, GruppoEditor } from '../../components/editor/EditorRicco';
import { eseguiConStile, numeroDiCelle } from '../../components/editor/comandi';
import { impostaLarghezza, LARGHEZZA_MASSIMA, LARGHEZZA_MINIMA } from '../../components/editor/immagini';
import { rangeDentro } from '../../components/editor/selezione';
import type { EditorRiccoStato } from '../../components/editor/useEditorRicco';
import { CtxPanel, type SezionePannello } from '../../components/CtxPanel';
import { ImageAnnotator } from '../../components/immagini/ImageAnnotator';
import { ImageCropDialog } from '../../components/immagini/ImageCropDialog';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import {
  annullaRitaglio,
  applicaAnnotazione,
  applicaRitaglio,
  sorgenteAnnotazione,
  sorgenteRitaglio,
  togliAnnotazioni,
} from '../../lib/annotazioni';
import { UiApi } from '../../lib/api';
import { testiDocumentoPronti } from '../../lib/testiDocumento';
import type { Project, Relazione } from '../../lib/tipi';
import { modelloCapitolato, modelloContratto } from './modelli';

export type ElementoScelto = { tipo: 'immagine' | 'tabella' | 'note'; el: HTMLElement } | null;

const DIMENSIONI = [8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32];
const CARATTERI = ['Georgia', 'Times New Roman', 'Helvetica Neue', 'Arial', 'Palatino', 'Verdana', 'Courier New', 'Menlo'];
const COLORI_NOTA = ['#9aa0a6', '#c0392b', '#e67e22', '#2e7d32', '#1565c0', '#6a1b9a'];
const MAX_RIGHE = 30;
const MAX_COLONNE = 12;


/** The blocks touched by the selection, among `selettore`, in `area`. */
function toccati(area: HTMLElement, selettore: string): HTMLElement[] {
  const r = rangeDentro(area);
  if (!r) return [];
  const dentro = Array.from(area.querySelectorAll<HTMLElement>(selettore)).filter((el) => r.intersectsNode(el));
  const intorno = (r.startContainer instanceof Element ? r.startContainer : r.startContainer.parentElement)?.closest<HTMLElement>(selettore);
  if (intorno && area.contains(intorno) && !dentro.includes(intorno)) dentro.push(intorno);
  return dentro;
}

function SezioneTesto({ editor }: { editor: EditorRiccoStato }) {
  const t = useLingua();
  const b = (chiave: string, azione: () => void) => (
    <BottoneEditor key={chiave} onClick={azione}>
      {t(chiave)}
    </BottoneEditor>
  );
  // A style sets the block's own size: sizes inside the blocks it touched go.
  const stile = (tag: string) =>
    editor.modifica((area) => {
      eseguiConStile('formatBlock', tag);
      for (const blocco of toccati(area, 'h1, h2, h3, p, li')) {
        for (const el of [blocco, ...Array.from(blocco.querySelectorAll<HTMLElement>('[style]'))]) {
          el.style.removeProperty('font-size');
          if (el.getAttribute('style') === '') el.removeAttribute('style');
        }
      }
    });
  const lettere = () =>
    editor.modifica((area) => {
      eseguiConStile('insertOrderedList');
      for (const ol of toccati(area, 'ol')) ol.style.listStyleType = 'lower-alpha';
    });
  return (
    <>
      <GruppoEditor titolo={t('rel.stile')}>
        {b('rel.stile.titolo', () => stile('h1'))}
        {b('rel.stile.sottotitolo', () => stile('h2'))}
        {b('rel.stile.corpo', () => stile('p'))}
      </GruppoEditor>
      <label class="campo">
        <span>{t('rel.dimensione')}</span>
        <select name="dimensione" value="" onChange={(e) => e.currentTarget.value && editor.dimensione(Number(e.currentTarget.value))}>
          <option value="">—</option>
          {DIMENSIONI.map((d) => (
            <option key={d} value={d}>{`${d} pt`}</option>
          ))}
        </select>
      </label>
      <label class="campo">
        <span>{t('rel.carattere')}</span>
        <select
          name="carattere"
          value=""
          onChange={(e) => {
            const nome = e.currentTarget.value;
            if (nome) editor.modifica(() => eseguiConStile('fontName', nome));
          }}
        >
          <option value="">{t('rel.font.ph')}</option>
          {CARATTERI.map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
      </label>
      <GruppoEditor titolo={t('rel.carattere')}>
        {b('rel.grassetto', () => editor.comando('bold'))}
        {b('rel.corsivo', () => editor.comando('italic'))}
        {b('rel.sottolineato', () => editor.comando('underline'))}
      </GruppoEditor>
      <GruppoEditor titolo={t('rel.elenchi')}>
        {b('rel.punti', () => editor.comando('insertUnorderedList'))}
        {b('rel.numeri', () => editor.comando('insertOrderedList'))}
        {b('rel.lettere', lettere)}
      </GruppoEditor>
      <GruppoEditor titolo={t('rel.allineamento')}>
        {b('rel.all.sx', () => editor.comando('justifyLeft'))}
        {b('rel.all.centro', () => editor.comando('justifyCenter'))}
        {b('rel.all.dx', () => editor.comando('justifyRight'))}
        {b('rel.all.giustifica', () => editor.comando('justifyFull'))}
      </GruppoEditor>
      <GruppoEditor titolo={t('rel.formattazione')}>{b('rel.pulisci', editor.pulisci)}</GruppoEditor>
    </>
  );
}

/** Picture placements: each starts from a centred block, then sets its own styles. */
const DISPOSIZIONI: ReadonlyArray<[string, (img: HTMLElement) => void]> = [
  ['rel.img.blocco', (img) => (img.style.margin = '8px 0')],
  ['rel.img.centrata', () => undefined],
  ['rel.img.testoDx', (img) => Object.assign(img.style, { float: 'left', display: 'inline', margin: '4px 12px 8px 0' })],
  ['rel.img.testoSx', (img) => Object.assign(img.style, { float: 'right', display: 'inline', margin: '4px 0 8px 12px' })],
  [
    'rel.img.affianca',
    (img) => {
      Object.assign(img.style, { display: 'inline-block', verticalAlign: 'top', margin: '8px 1%' });
      const w = parseInt(img.style.width, 10);
      if (!Number.isFinite(w) || w > 49) img.style.width = '48%';
    },
  ],
];

function percentuale(el: HTMLElement, predefinita: number): number {
  const n = parseInt(el.style.width, 10);
  return Number.isFinite(n) ? n : predefinita;
}

interface PropsScelto {
  editor: EditorRiccoStato;
  scelto: Signal<ElementoScelto>;
}

function SezioneImmagine({ editor, scelto }: PropsScelto) {
  const t = useLingua();
  const file = useRef<HTMLInputElement>(null);
  const dialogo = useSignal<'ritaglio' | 'annota' | null>(null);
  const img = scelto.value?.tipo === 'immagine' && scelto.value.el.isConnected ? scelto.value.el : null;
  const cambia = (fai: (el: HTMLElement) => void) => {
    if (!img) return;
    fai(img);
    editor.programma();
    scelto.value = { tipo: 'immagine', el: img };
  };
  return (
    <>
      <BottoneEditor class="btn btn-sm editor-largo" onClick={() => file.current?.click()}>
        {t('rel.img.aggiungi')}
      </BottoneEditor>
      <input
        ref={file}
        type="file"
        accept="image/*"
        hidden
        onChange={(e) => {
          const f = e.currentTarget.files?.[0];
          e.currentTarget.value = '';
          if (f) void editor.inserisciImmagine(f);
        }}
      />
      {!img ? (
        <p class="nota">{t('rel.img.vuoto')}</p>
      ) : (
        <>
          <GruppoEditor titolo={t('rel.img.disposizione')}>
            {DISPOSIZIONI.map(([chiave, applica]) => (
              <BottoneEditor
                key={chiave}
                onClick={() =>
                  cambia((el) => {
                    Object.assign(el.style, { float: 'none', display: 'block', margin: '8px auto' });
                    el.style.removeProperty('vertical-align');
                    applica(el);
                  })
                }
              >
                {t(chiave)}
              </BottoneEditor>
            ))}
          </GruppoEditor>
          <label class="campo">
            <span>{t('rel.img.larghezza', percentuale(img, 50))}</span>
            <input
              type="range"
              name="larghezzaImmagine"
              min={LARGHEZZA_MINIMA}
              max={LARGHEZZA_MASSIMA}
              value={percentuale(img, 50)}
              onInput={(e) => {
                const v = e.currentTarget.value;
                cambia((el) => impostaLarghezza(el, Number(v)));
              }}
            />
          </label>
          <GruppoEditor titolo={t('rel.img.ritaglio')}>
            <BottoneEditor onClick={() => (dialogo.value = 'ritaglio')}>{t('rel.img.ritaglia')}</BottoneEditor>
            {img.hasAttribute('data-orig') && (
              <BottoneEditor onClick={() => cambia(annullaRitaglio)}>{t('rel.img.originale')}</BottoneEditor>
            )}
          </GruppoEditor>
          <GruppoEditor titolo={t('rel.img.annotazioni')}>
            <BottoneEditor onClick={() => (dialogo.value = 'annota')}>{t('rel.img.annota')}</BottoneEditor>
            {img.hasAttribute('data-annot') && (
              <BottoneEditor onClick={() => cambia(togliAnnotazioni)}>{t('rel.img.annota.togli')}</BottoneEditor>
            )}
          </GruppoEditor>
          {dialogo.value === 'ritaglio' && (
            <ImageCropDialog
              dataUrl={sorgenteRitaglio(img)}
              onCancel={() => (dialogo.value = null)}
              onApply={(ritagliata) => {
                dialogo.value = null;
                cambia((el) => applicaRitaglio(el, ritagliata));
              }}
            />
          )}
          {dialogo.value === 'annota' && (
            <ImageAnnotator
              {...sorgenteAnnotazione(img)}
              onCancel={() => (dialogo.value = null)}
              onApply={(annotata, forme) => {
                dialogo.value = null;
                cambia((el) => applicaAnnotazione(el, annotata, forme));
              }}
            />
          )}
          <BottoneEditor
            class="btn btn-sm editor-largo"
            onClick={() => {
              img.remove();
              editor.programma();
              scelto.value = null;
            }}
          >
            {t('rel.img.rimuovi')}
          </BottoneEditor>
          <p class="nota">{t('rel.img.trascina')}</p>
        </>
      )}
    </>
  );
}

function SezioneTabella({ editor, scelto }: PropsScelto) {
  const t = useLingua();
  const righe = useSignal('3');
  const colonne = useSignal('3');
  const tabella = scelto.value?.tipo === 'tabella' && scelto.value.el.isConnected ? (scelto.value.el as HTMLTableElement) : null;
  const cella = () => {
    const td = document.createElement('td');
    td.appendChild(document.createElement('br'));
    return td;
  };
  const cambia = (fai: (tab: HTMLTableElement) => void) => {
    if (!tabella) return;
    fai(tabella);
    editor.programma();
    scelto.value = tabella.isConnected ? { tipo: 'tabella', el: tabella } : null;
  };
  return (
    <>
      <h4>{t('rel.tab.inserisci')}</h4>
      <div class="editor-celle">
        <label class="campo">
          <span>{t('rel.tab.righe')}</span>
          <input type="number" name="righe" min={1} max={MAX_RIGHE} value={righe.value} onInput={(e) => (righe.value = e.currentTarget.value)} />
        </label>
        <label class="campo">
          <span>{t('rel.tab.col')}</span>
          <input type="number" name="colonne" min={1} max={MAX_COLONNE} value={colonne.value} onInput={(e) => (colonne.value = e.currentTarget.value)} />
        </label>
      </div>
      <BottoneEditor
        class="btn btn-sm editor-largo"
        onClick={() => editor.tabella(numeroDiCelle(righe.value, MAX_RIGHE), numeroDiCelle(colonne.value, MAX_COLONNE))}
      >
        {t('rel.tab.btnInserisci')}
      </BottoneEditor>
      {!tabella ? (
        <p class="nota">{t('rel.tab.vuoto')}</p>
      ) : (
        <GruppoEditor titolo={t('rel.tab.selezionata')}>
          <BottoneEditor onClick={() => cambia((tab) => tab.previousElementSibling?.before(tab))}>{t('rel.tab.su')}</BottoneEditor>
          <BottoneEditor onClick={() => cambia((tab) => tab.nextElementSibling?.after(tab))}>{t('rel.tab.giu')}</BottoneEditor>
          <BottoneEditor
            onClick={() =>
              cambia((tab) => {
                const tr = document.createElement('tr');
                const n = tab.rows[0]?.cells.length || 1;
                for (let i = 0; i < n; i++) tr.appendChild(cella());
                (tab.tBodies[0] ?? tab).appendChild(tr);
              })
            }
          >
            {t('rel.tab.piuRiga')}
          </BottoneEditor>
          <BottoneEditor onClick={() => cambia((tab) => Array.from(tab.rows).forEach((r) => r.appendChild(cella())))}>
            {t('rel.tab.piuCol')}
          </BottoneEditor>
          <BottoneEditor onClick={() => cambia((tab) => tab.rows.length > 1 && tab.rows[tab.rows.length - 1].remove())}>
            {t('rel.tab.menoRiga')}
          </BottoneEditor>
          <BottoneEditor
            onClick={() =>
              cambia((tab) => {
                if ((tab.rows[0]?.cells.length ?? 0) <= 1) return;
                for (const r of Array.from(tab.rows)) r.cells[r.cells.length - 1]?.remove();
              })
            }
          >
            {t('rel.tab.menoCol')}
          </BottoneEditor>
          <BottoneEditor onClick={() => cambia((tab) => tab.remove())}>{t('rel.tab.elimina')}</BottoneEditor>
        </GruppoEditor>
      )}
    </>
  );
}

const POSIZIONI_NOTA: ReadonlyArray<[string, Partial<CSSStyleDeclaration>]> = [
  ['rel.nota.blocco', { float: 'none', margin: '8px 0' }],
  ['rel.nota.centrata', { float: 'none', margin: '8px auto' }],
  ['rel.nota.sx', { float: 'left', margin: '4px 12px 8px 0' }],
  ['rel.nota.dx', { float: 'right', margin: '4px 0 8px 12px' }],
];

function SezioneNote({ editor, scelto }: PropsScelto) {
  const t = useLingua();
  const nota = scelto.value?.tipo === 'note' && scelto.value.el.isConnected ? scelto.value.el : null;
  const cambia = (fai: (el: HTMLElement) => void) => {
    if (!nota) return;
    fai(nota);
    editor.programma();
    scelto.value = nota.isConnected ? { tipo: 'note', el: nota } : null;
  };
  return (
    <>
      <p class="nota">{t('rel.nota.intro')}</p>
      <BottoneEditor class="btn btn-sm editor-largo" onClick={() => editor.nota(t('rel.nota.ph'))}>
        {t('rel.nota.aggiungi')}
      </BottoneEditor>
      {!nota ? (
        <p class="nota">{t('rel.nota.vuoto')}</p>
      ) : (
        <>
          <GruppoEditor titolo={t('rel.nota.posizione')}>
            {POSIZIONI_NOTA.map(([chiave, stili]) => (
              <BottoneEditor key={chiave} onClick={() => cambia((el) => Object.assign(el.style, stili))}>
                {t(chiave)}
              </BottoneEditor>
            ))}
          </GruppoEditor>
          <label class="campo">
            <span>{t('rel.nota.larghezza', percentuale(nota, 60))}</span>
            <input
              type="range"
              name="larghezzaNota"
              min={25}
              max={100}
              value={percentuale(nota, 60)}
              onInput={(e) => {
                const v = e.currentTarget.value;
                cambia((el) => (el.style.width = `${v}%`));
              }}
            />
          </label>
          <GruppoEditor titolo={t('rel.nota.bordo')}>
            {COLORI_NOTA.map((c) => (
              <BottoneEditor key={c} class="btn btn-sm rel-colore" style={{ background: c }} aria-label={c} onClick={() => cambia((el) => (el.style.borderColor = c))}>
                {' '}
              </BottoneEditor>
            ))}
          </GruppoEditor>
          <BottoneEditor class="btn btn-sm editor-largo" onClick={() => cambia((el) => el.remove())}>
            {t('rel.nota.rimuovi')}
          </BottoneEditor>
        </>
      )}
    </>
  );
}

export interface ElencoRelazioni {
  progetto: Project;
  relazioni: Relazione[];
  selezionata: string | null;
  onScegli: (id: string) => void;
  onAggiungi: (r: Relazione) => void;
  onElimina: (r: Relazione) => Promise<void>;
}

/** The trimmed, non-empty descriptions of the rows of the project's first bill; none on any failure. */
async function descrizioniPrimoComputo(projectId: string): Promise<string[]> {
  try {
    const computi = await UiApi.listComputi(projectId);
    if (computi.length === 0) return [];
    const righe = await UiApi.listRighe(computi[0].id);
    return righe.map((r) => (r.descrizione ?? '').trim()).filter((d) => d !== '');
  } catch {
    return [];
  }
}

function SezioneRelazioni({ progetto, relazioni, selezionata, onScegli, onAggiungi, onElimina }: ElencoRelazioni) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const conferma = useConferma();

  const crea = async (titolo: string, corpo?: () => Promise<string>, fatto?: string) => {
    try {
      const r = await UiApi.createRelazione(progetto.id, titolo);
      if (corpo) {
        const html = await corpo();
        await UiApi.updateRelazione(r.id, titolo, html);
        r.corpo = html;
      }
      onAggiungi(r);
      if (fatto) toast(fatto, 'success');
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (r: Relazione) => {
    const si = await conferma({ titolo: t('rel.elimina.tit', r.titolo), testo: t('rel.elimina.testo'), etichettaOk: t('rel.elimina.ok') });
    if (si) await onElimina(r);
  };

  return (
    <>
      <button type="button" class="btn btn-sm editor-largo" onClick={async () => void crea((await testiDocumentoPronti(progetto.docLang))('rel.titoloNuovo'))}>
        {t('rel.nuova')}
      </button>
      <button
        type="button"
        class="btn btn-sm editor-largo"
        onClick={() =>
          void crea(
            "Capitolato speciale d'appalto",
            async () => modelloCapitolato(progetto, await descrizioniPrimoComputo(progetto.id)),
            t('rel.capitolato.creato'),
          )
        }
      >
        {t('rel.capitolato')}
      </button>
      <button
        type="button"
        class="btn btn-sm editor-largo"
        onClick={() => void crea("Schema di contratto d'appalto", async () => modelloContratto(progetto), t('rel.contratto.creato'))}
      >
        {t('rel.contratto')}
      </button>
      {relazioni.length === 0 && <p class="nota">{t('rel.vuoto')}</p>}
      <ul class="ctx-elenco rel-elenco">
        {relazioni.map((r) => (
          <li key={r.id} class={r.id === selezionata ? 'attiva' : ''}>
            <button type="button" class="ctx-voce" onClick={() => onScegli(r.id)}>
              {r.titolo}
            </button>
            <button type="button" class="btn-icona" title={t('rel.elimina.ok')} aria-label={t('rel.elimina.ok')} onClick={() => void elimina(r)}>
              ✕
            </button>
          </li>
        ))}
      </ul>
    </>
  );
}

interface Props {
  elenco: ElencoRelazioni;
  /** The open report's editor, or null without a report. */
  editor: EditorRiccoStato | null;
  scelto?: Signal<ElementoScelto>;
  sezione: Signal<string>;
}

export function RelazioniPanel({ elenco, editor, scelto, sezione }: Props) {
  const t = useLingua();
  const vuoto = useSignal<ElementoScelto>(null);
  const s = scelto ?? vuoto;
  const relazioni: SezionePannello = {
    id: 'relazioni',
    titolo: t('rel.sec.relazioni'),
    icona: '▦',
    contenuto: <SezioneRelazioni {...elenco} />,
  };
  const sezioni: SezionePannello[] = editor
    ? [
        { id: 'testo', titolo: t('rel.sec.testo'), icona: 'T', contenuto: <SezioneTesto editor={editor} /> },
        { id: 'immagine', titolo: t('rel.sec.immagine'), icona: '▣', contenuto: <SezioneImmagine editor={editor} scelto={s} /> },
        { id: 'tabella', titolo: t('rel.sec.tabella'), icona: '⊞', contenuto: <SezioneTabella editor={editor} scelto={s} /> },
        { id: 'note', titolo: t('rel.sec.note'), icona: '✎', contenuto: <SezioneNote editor={editor} scelto={s} /> },
        relazioni,
      ]
    : [relazioni];
  return (
    <CtxPanel nome="relazioni" titolo={t('scheda.relazioni')} sezioni={sezioni} attiva={sezione.value} onAttiva={(id) => (sezione.value = id)} />
  );
}
