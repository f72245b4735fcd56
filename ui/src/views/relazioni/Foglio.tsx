// The report's sheet: the shared rich-text area drawn as A4 pages at a zoom, with pictures
// dropped at the drop point, and the picture, table or note clicked handed to the side panel.
import type { JSX } from 'preact';
import { useEffect } from 'preact/hooks';
import { EditorRicco } from '../../components/editor/EditorRicco';
import type { EditorRiccoStato } from '../../components/editor/useEditorRicco';
import { impagina } from './impaginazione';
import type { ElementoScelto } from './RelazioniPanel';

interface Props {
  editor: EditorRiccoStato;
  html: string;
  zoom: number;
  onScegli: (el: ElementoScelto) => void;
  etichetta: string;
}

function sceltoDa(bersaglio: EventTarget | null, area: HTMLElement): ElementoScelto {
  if (!(bersaglio instanceof Element) || !area.contains(bersaglio)) return null;
  if (bersaglio instanceof HTMLImageElement) return { tipo: 'immagine', el: bersaglio };
  const tabella = bersaglio.closest('table.rel-table');
  if (tabella && area.contains(tabella)) return { tipo: 'tabella', el: tabella as HTMLElement };
  const nota = bersaglio.closest('.rel-note');
  if (nota && area.contains(nota)) return { tipo: 'note', el: nota as HTMLElement };
  return null;
}

export function Foglio({ editor, html, zoom, onScegli, etichetta }: Props) {
  useEffect(() => {
    const area = editor.area.current;
    if (!area) return;
    let attesa = 0;
    const ridisponi = () => {
      cancelAnimationFrame(attesa);
      attesa = requestAnimationFrame(() => impagina(area));
    };
    const osserva = new ResizeObserver(ridisponi);
    osserva.observe(area);
    area.addEventListener('input', ridisponi);
    area.addEventListener('load', ridisponi, true);
    ridisponi();
    return () => {
      cancelAnimationFrame(attesa);
      osserva.disconnect();
      area.removeEventListener('input', ridisponi);
      area.removeEventListener('load', ridisponi, true);
    };
  }, []);

  const clic = (e: JSX.TargetedMouseEvent<HTMLDivElement>) => {
    const area = editor.area.current;
    if (area) onScegli(sceltoDa(e.target, area));
  };

  const rilascio = (e: JSX.TargetedDragEvent<HTMLDivElement>) => {
    const file = Array.from(e.dataTransfer?.files ?? []).find((f) => f.type.startsWith('image/'));
    if (!file) return;
    e.preventDefault();
    const punto = document.caretRangeFromPoint?.(e.clientX, e.clientY);
    if (punto) {
      window.getSelection()?.removeAllRanges();
      window.getSelection()?.addRange(punto);
    }
    editor.ricorda();
    void editor.inserisciImmagine(file);
  };

  return (
    <div class="rel-scrivania">
      <div class="rel-zoomato" style={{ zoom: zoom / 100 }} onClick={clic} onDrop={rilascio} onDragOver={(e) => e.preventDefault()}>
        <EditorRicco
          editor={editor}
          html={html}
          etichetta={etichetta}
          onImmagineCambiata={(img) => onScegli({ tipo: 'immagine', el: img })}
        />
      </div>
    </div>
  );
}
