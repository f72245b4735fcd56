// The selection of a rich-text area survives clicks elsewhere: the side panel's fields take the
// focus, and the browser's editing commands act on the document's current selection only.

/** The first range of the page's selection when it lies inside `area`, else null. */
export function rangeDentro(area: HTMLElement): Range | null {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const range = sel.getRangeAt(0);
  return area.contains(range.commonAncestorContainer) ? range.cloneRange() : null;
}

/**
 * Gives the focus back to `area` and makes `range` the selection again when it still lies in
 * the area; with no such range the caret goes to the area's end. A selection the focused area
 * still holds is left as it is.
 */
export function ripristina(area: HTMLElement, range: Range | null): void {
  // A selection still in the focused area is the browser's own, which its commands follow best.
  if (document.activeElement === area && rangeDentro(area)) return;
  area.focus({ preventScroll: true });
  const sel = window.getSelection();
  if (!sel) return;
  sel.removeAllRanges();
  if (range && area.contains(range.commonAncestorContainer)) {
    sel.addRange(range);
    return;
  }
  const fine = document.createRange();
  fine.selectNodeContents(area);
  fine.collapse(false);
  sel.addRange(fine);
}

/** The number of characters of text in `area` before (`nodo`, `offset`). */
function caratteriPrima(area: HTMLElement, nodo: Node, offset: number): number {
  const r = document.createRange();
  r.setStart(area, 0);
  r.setEnd(nodo, offset);
  return r.toString().length;
}

/**
 * Where a collapsed caret stands, counted in characters of the area's text: commands that only
 * restyle or regroup the text keep that count meaningful while they replace its nodes.
 */
export interface PuntoCursore {
  carattere: number;
  testo: string;
}

export function puntoCursore(area: HTMLElement): PuntoCursore | null {
  const r = rangeDentro(area);
  if (!r?.collapsed) return null;
  return { carattere: caratteriPrima(area, r.startContainer, r.startOffset), testo: area.textContent ?? '' };
}

/**
 * After a command on a collapsed caret that left the text as it was: the caret back at its
 * character when the command moved it within the same text node (the browser's list commands
 * put it at the start of the line).
 */
export function tieniCursore(area: HTMLElement, prima: PuntoCursore | null): void {
  if (!prima || (area.textContent ?? '') !== prima.testo) return;
  const ora = rangeDentro(area);
  if (!ora?.collapsed || ora.startContainer.nodeType !== Node.TEXT_NODE) return;
  const nodo = ora.startContainer as Text;
  const inizio = caratteriPrima(area, nodo, 0);
  const offset = prima.carattere - inizio;
  if (offset < 0 || offset > nodo.length || offset === ora.startOffset) return;
  const r = document.createRange();
  r.setStart(nodo, offset);
  r.collapse(true);
  const sel = window.getSelection();
  sel?.removeAllRanges();
  sel?.addRange(r);
}
