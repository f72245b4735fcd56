// The corner handles of the picture chosen in a rich-text area: a frame drawn over the picture,
// beside the area and never inside it, so that it is never part of the text nor of a save.
// Dragging a corner sets the picture's width in percent of the text's width, within the range
// the side panel offers; the picture keeps its proportions.
import { useEffect, useState } from 'preact/hooks';
import { trascina } from '../immagini/usaImmagine';
import { impostaLarghezza } from './immagini';
import { ignoraProssimoClic } from './spostaImmagine';

export const CLASSE_MANIGLIE = 'img-resize';

const ANGOLI = ['nw', 'ne', 'sw', 'se'] as const;

interface Props {
  /** The element the frame is positioned in (it holds the area; positioned itself). */
  cornice: { current: HTMLElement | null };
  area: { current: HTMLElement | null };
  img: HTMLImageElement | null;
  /** After a resize, with the picture resized. */
  onCambiata: (img: HTMLImageElement) => void;
}

interface Riquadro {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The on-screen pixels per CSS pixel of `el` (a zoomed sheet). */
function zoomDi(el: HTMLElement): number {
  return el.getBoundingClientRect().width / el.offsetWidth || 1;
}

/** Where `img` stands within `cornice`, in the cornice's own pixels. */
function riquadroDi(img: HTMLElement, cornice: HTMLElement): Riquadro {
  const zoom = zoomDi(cornice);
  const c = cornice.getBoundingClientRect();
  const r = img.getBoundingClientRect();
  return { left: (r.left - c.left) / zoom, top: (r.top - c.top) / zoom, width: r.width / zoom, height: r.height / zoom };
}

/** On-screen pixels for one percent of the width the picture's width is a percentage of. */
function pixelPerCento(img: HTMLElement): number {
  const larghezza = img.getBoundingClientRect().width;
  const percento = img.style.width.endsWith('%') ? parseFloat(img.style.width) : NaN;
  if (percento > 0 && larghezza > 0) return larghezza / percento;
  const contenitore = img.parentElement;
  if (!contenitore) return 1;
  const s = getComputedStyle(contenitore);
  const interno = contenitore.clientWidth - (parseFloat(s.paddingLeft) || 0) - (parseFloat(s.paddingRight) || 0);
  return Math.max(1, (interno * zoomDi(contenitore)) / 100);
}

export function ManiglieImmagine({ cornice, area, img, onCambiata }: Props) {
  const [riquadro, setRiquadro] = useState<Riquadro | null>(null);

  useEffect(() => {
    const dentro = area.current;
    if (!img || !dentro) {
      setRiquadro(null);
      return;
    }
    let attesa = 0;
    const ridisegna = () => {
      cancelAnimationFrame(attesa);
      attesa = requestAnimationFrame(() => {
        const c = cornice.current;
        setRiquadro(c && img.isConnected && dentro.contains(img) ? riquadroDi(img, c) : null);
      });
    };
    const cambi = new MutationObserver(ridisegna);
    cambi.observe(dentro, { subtree: true, childList: true, characterData: true, attributes: true });
    const misure = new ResizeObserver(ridisegna);
    misure.observe(dentro);
    img.addEventListener('load', ridisegna);
    window.addEventListener('resize', ridisegna);
    ridisegna();
    return () => {
      cancelAnimationFrame(attesa);
      cambi.disconnect();
      misure.disconnect();
      img.removeEventListener('load', ridisegna);
      window.removeEventListener('resize', ridisegna);
    };
  }, [img]);

  if (!img || !riquadro) return null;

  const tira = (angolo: (typeof ANGOLI)[number]) => (e: PointerEvent) => {
    const c = cornice.current;
    if (!c || e.button !== 0) return;
    const x0 = e.clientX;
    const larghezza0 = img.getBoundingClientRect().width;
    const perCento = pixelPerCento(img);
    // A left corner widens the picture when pulled to the left.
    const verso = angolo.endsWith('e') ? 1 : -1;
    const inizio = c.getBoundingClientRect().left;
    trascina(
      e,
      c,
      (x) => impostaLarghezza(img, (larghezza0 + verso * (x + inizio - x0)) / perCento),
      () => {
        ignoraProssimoClic();
        onCambiata(img);
      },
    );
  };

  return (
    <div
      class={CLASSE_MANIGLIE}
      contentEditable={false}
      style={{ left: `${riquadro.left}px`, top: `${riquadro.top}px`, width: `${riquadro.width}px`, height: `${riquadro.height}px` }}
      onMouseDown={(e) => e.preventDefault()}
      onClick={(e) => e.stopPropagation()}
    >
      {ANGOLI.map((a) => (
        <span key={a} class={`editor-maniglia editor-maniglia-${a}`} data-angolo={a} onPointerDown={tira(a)} />
      ))}
    </div>
  );
}
