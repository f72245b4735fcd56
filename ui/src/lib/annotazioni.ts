// The shapes drawn over a picture by the annotator, and how a picture of a rich text keeps the
// results of the two picture dialogs in its attributes:
//   data-orig        the picture before its first crop (set by a crop, cleared by undoing it);
//   data-annot-base  the picture under the shapes (set by the first annotation);
//   data-annot       the shapes as JSON text.
// A crop always starts from the uncropped picture, and an annotation from the unannotated one,
// so neither result is ever cut or drawn over twice.

/** Positions and sizes are fractions of the picture's width (x, rx, w) and height (y, ry, h). */
export type FormaAnnotazione =
  | { type: 'ellipse'; cx: number; cy: number; rx: number; ry: number; color: string; stroke: number }
  | { type: 'rect'; x: number; y: number; w: number; h: number; color: string; stroke: number }
  | { type: 'arrow'; x1: number; y1: number; x2: number; y2: number; color: string; stroke: number };

export const COLORI_ANNOTAZIONE = ['#e23b2e', '#e67e22', '#f1c40f', '#2e7d32', '#1565c0', '#ffffff', '#1b1b1b'];

export const TRATTI_ANNOTAZIONE = [
  { chiave: 'img.tratto.sottile', valore: 0.005 },
  { chiave: 'img.tratto.medio', valore: 0.009 },
  { chiave: 'img.tratto.spesso', valore: 0.014 },
] as const;

/** A PNG stays PNG; any other picture becomes a JPEG at quality 0.9. */
export function esportaTela(tela: HTMLCanvasElement, sorgente: string): string {
  return /^data:image\/png/i.test(sorgente) ? tela.toDataURL('image/png') : tela.toDataURL('image/jpeg', 0.9);
}

/** Draws `forme` on a surface `larghezza` × `altezza` pixels wide (the picture's own or the displayed size). */
export function disegnaForme(
  ctx: CanvasRenderingContext2D,
  forme: readonly FormaAnnotazione[],
  larghezza: number,
  altezza: number,
): void {
  ctx.lineJoin = 'round';
  ctx.lineCap = 'round';
  for (const f of forme) {
    const linea = Math.max(1, f.stroke * larghezza);
    ctx.strokeStyle = f.color;
    ctx.fillStyle = f.color;
    ctx.lineWidth = linea;
    ctx.beginPath();
    if (f.type === 'ellipse') {
      ctx.ellipse(f.cx * larghezza, f.cy * altezza, f.rx * larghezza, f.ry * altezza, 0, 0, 2 * Math.PI);
      ctx.stroke();
    } else if (f.type === 'rect') {
      ctx.rect(f.x * larghezza, f.y * altezza, f.w * larghezza, f.h * altezza);
      ctx.stroke();
    } else {
      const [x1, y1, x2, y2] = [f.x1 * larghezza, f.y1 * altezza, f.x2 * larghezza, f.y2 * altezza];
      ctx.moveTo(x1, y1);
      ctx.lineTo(x2, y2);
      ctx.stroke();
      const angolo = Math.atan2(y2 - y1, x2 - x1);
      const lato = 3.6 * linea;
      ctx.beginPath();
      ctx.moveTo(x2, y2);
      ctx.lineTo(x2 - lato * Math.cos(angolo - Math.PI / 7), y2 - lato * Math.sin(angolo - Math.PI / 7));
      ctx.lineTo(x2 - lato * Math.cos(angolo + Math.PI / 7), y2 - lato * Math.sin(angolo + Math.PI / 7));
      ctx.closePath();
      ctx.fill();
    }
  }
}

/** The shapes kept in `data-annot`; none when absent or not a JSON list. */
export function leggiForme(testo: string | null): FormaAnnotazione[] {
  if (!testo) return [];
  try {
    const valore: unknown = JSON.parse(testo);
    return Array.isArray(valore) ? (valore as FormaAnnotazione[]) : [];
  } catch {
    return [];
  }
}

/** The picture the crop dialog opens on: the uncropped one when there is one. */
export function sorgenteRitaglio(img: Element): string {
  return img.getAttribute('data-orig') ?? img.getAttribute('src') ?? '';
}

/** Makes `ritagliata` the source, keeping the uncropped picture the first time; drops the annotations. */
export function applicaRitaglio(img: HTMLElement, ritagliata: string): void {
  if (!img.hasAttribute('data-orig')) img.setAttribute('data-orig', img.getAttribute('src') ?? '');
  img.removeAttribute('data-annot-base');
  img.removeAttribute('data-annot');
  if (img.hasAttribute('style')) {
    for (const proprieta of ['clip-path', 'object-fit', 'object-position']) img.style.removeProperty(proprieta);
    if (img.getAttribute('style')?.trim() === '') img.removeAttribute('style');
  }
  img.setAttribute('src', ritagliata);
}

/** Puts the uncropped picture back (offered only when there is one) and drops the annotations. */
export function annullaRitaglio(img: Element): void {
  const originale = img.getAttribute('data-orig');
  if (originale === null) return;
  img.setAttribute('src', originale);
  img.removeAttribute('data-orig');
  img.removeAttribute('data-annot-base');
  img.removeAttribute('data-annot');
}

/** What the annotator opens on: the unannotated picture and the shapes kept with it. */
export function sorgenteAnnotazione(img: Element): { dataUrl: string; forme: FormaAnnotazione[] } {
  return {
    dataUrl: img.getAttribute('data-annot-base') ?? img.getAttribute('src') ?? '',
    forme: leggiForme(img.getAttribute('data-annot')),
  };
}

/** Puts the unannotated picture back when there is one and drops the shapes. */
export function togliAnnotazioni(img: Element): void {
  const base = img.getAttribute('data-annot-base');
  if (base !== null) img.setAttribute('src', base);
  img.removeAttribute('data-annot-base');
  img.removeAttribute('data-annot');
}

/** The annotator's result: with shapes, the drawn picture over the kept base; without, the base back. */
export function applicaAnnotazione(img: Element, annotata: string, forme: readonly FormaAnnotazione[]): void {
  if (forme.length === 0) {
    togliAnnotazioni(img);
    return;
  }
  if (!img.hasAttribute('data-annot-base')) img.setAttribute('data-annot-base', img.getAttribute('src') ?? '');
  img.setAttribute('src', annotata);
  img.setAttribute('data-annot', JSON.stringify(forme));
}
