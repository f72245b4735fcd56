// The editable area of a rich text. It opens on the stored HTML passed through the allow-list,
// shows the stored pictures, saves a while after the last change of its content and at once when
// left, and a save still waiting when the area goes away (another record, another tab, the window
// closing) is made at once, so the last words typed are kept. A picture clicked gets corner
// handles to resize it and can be dragged to another place of the text.
import type { ComponentChildren, JSX } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { showStoredImages } from '../../lib/immaginiTesto';
import { corpoRipulito } from '../../lib/testoRicco';
import { preparaPerModifica } from './immagini';
import { ManiglieImmagine } from './ManiglieImmagine';
import { seguiSpostamento } from './spostaImmagine';
import type { EditorRiccoStato } from './useEditorRicco';
import './editor.css';

const IMMAGINE_SCELTA = 'editor-img-scelta';

interface Props {
  editor: EditorRiccoStato;
  /** The stored HTML the area opens on; later changes of it are not shown. */
  html: string;
  etichetta?: string;
  /** After a picture was resized by its handles or moved, with the picture. */
  onImmagineCambiata?: (img: HTMLImageElement) => void;
}

function immagineScelta(area: HTMLElement): HTMLImageElement | null {
  return area.querySelector<HTMLImageElement>(`img.${IMMAGINE_SCELTA}`);
}

function scegliImmagine(area: HTMLElement, img: HTMLImageElement | null): void {
  for (const altra of Array.from(area.querySelectorAll(`img.${IMMAGINE_SCELTA}`))) {
    altra.classList.remove(IMMAGINE_SCELTA);
    if (altra.classList.length === 0) altra.removeAttribute('class');
  }
  img?.classList.add(IMMAGINE_SCELTA);
}

export function EditorRicco({ editor, html, etichetta, onImmagineCambiata }: Props) {
  const cornice = useRef<HTMLDivElement>(null);
  const [scelta, setScelta] = useState<HTMLImageElement | null>(null);

  useEffect(() => {
    const area = editor.area.current;
    if (!area) return;
    // The allowed nodes are moved over from the inert document, not written again as HTML text
    // and parsed in the live page.
    area.replaceChildren(...Array.from(corpoRipulito(html).childNodes).map((n) => document.importNode(n, true)));
    area.querySelectorAll('img').forEach(preparaPerModifica);
    const smetti = editor.osserva(area);
    void showStoredImages(area);
    return () => {
      smetti();
      void editor.salvaOra(false);
    };
  }, []);

  const incolla = (e: JSX.TargetedClipboardEvent<HTMLDivElement>) => {
    e.preventDefault();
    const dati = e.clipboardData;
    if (!dati) return;
    const file = Array.from(dati.files).find((f) => f.type.startsWith('image/'));
    if (file) {
      editor.ricorda();
      void editor.inserisciImmagine(file);
      return;
    }
    document.execCommand('insertText', false, dati.getData('text/plain'));
  };

  const tasto = (e: JSX.TargetedKeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'Delete' && e.key !== 'Backspace') return;
    const img = immagineScelta(e.currentTarget);
    if (!img) return;
    e.preventDefault();
    img.remove();
    setScelta(null);
  };

  const clic = (e: JSX.TargetedMouseEvent<HTMLDivElement>) => {
    const bersaglio = e.target instanceof HTMLImageElement ? e.target : null;
    scegliImmagine(e.currentTarget, bersaglio);
    setScelta(bersaglio);
  };

  const premi = (e: JSX.TargetedPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || !(e.target instanceof HTMLImageElement)) return;
    const img = e.target;
    const area = e.currentTarget;
    seguiSpostamento(e, area, img, editor.soloVista(), () => {
      scegliImmagine(area, img);
      setScelta(img);
      editor.ricorda();
      onImmagineCambiata?.(img);
    });
  };

  return (
    <div ref={cornice} class="editor-cornice">
      <div
        ref={editor.area}
        class="editor-ricco"
        contentEditable
        role="textbox"
        aria-multiline="true"
        aria-label={etichetta}
        onKeyUp={editor.ricorda}
        onMouseUp={editor.ricorda}
        onKeyDown={tasto}
        onClick={clic}
        onPointerDown={premi}
        onPaste={incolla}
        onBlur={() => void editor.salvaOra()}
      />
      <ManiglieImmagine cornice={cornice} area={editor.area} img={scelta} onCambiata={(img) => onImmagineCambiata?.(img)} />
    </div>
  );
}

/** A side-panel button that acts on the editor without taking the focus from its area. */
export function BottoneEditor({ onClick, children, ...altri }: JSX.HTMLAttributes<HTMLButtonElement>) {
  return (
    <button type="button" class="btn btn-sm" {...altri} onMouseDown={(e) => e.preventDefault()} onClick={onClick}>
      {children}
    </button>
  );
}

/** A titled group of side-panel buttons. */
export function GruppoEditor({ titolo, children }: { titolo: string; children: ComponentChildren }) {
  return (
    <div class="editor-gruppo">
      <h4>{titolo}</h4>
      <div class="editor-bottoni">{children}</div>
    </div>
  );
}
