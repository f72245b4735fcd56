// A picture of a rich text dragged to another place of the text. The browser's own dragging of
// an image would carry it as HTML text and drop a copy parsed anew; here the element itself moves
// to the caret position under the pointer, with its attributes (crop, annotations) intact.

/** How far, in screen pixels, the pointer must go before a press on a picture becomes a move. */
const SOGLIA_PX = 5;

/**
 * The click that ends a drag lands wherever the pointer was released: it must not select or
 * deselect anything there.
 */
export function ignoraProssimoClic(): void {
  const ferma = (e: Event) => {
    e.stopPropagation();
    e.preventDefault();
  };
  window.addEventListener('click', ferma, { capture: true, once: true });
  setTimeout(() => window.removeEventListener('click', ferma, { capture: true }), 0);
}

/**
 * The caret position under (x, y) where `img` may go: inside `area`, outside the elements the
 * editor draws only for display (`soloVista`); null elsewhere.
 */
export function puntoDiRilascio(area: HTMLElement, img: HTMLElement, x: number, y: number, soloVista?: string): Range | null {
  const r = document.caretRangeFromPoint?.(x, y);
  if (!r) return null;
  const nodo = r.startContainer;
  const el = nodo instanceof Element ? nodo : nodo.parentElement;
  if (!el || !area.contains(el) || nodo === img) return null;
  if (soloVista && el.closest(soloVista)) return null;
  return r;
}

function metti(range: Range): void {
  const sel = window.getSelection();
  sel?.removeAllRanges();
  sel?.addRange(range);
}

/**
 * Follows a press on `img` in `area`: past a few pixels it becomes a move, the caret showing
 * where the picture will land; at the release the picture goes there and `spostata` runs.
 * A press released where it started stays a click.
 */
export function seguiSpostamento(
  pressione: PointerEvent,
  area: HTMLElement,
  img: HTMLElement,
  soloVista: string | undefined,
  spostata: () => void,
): void {
  const [x0, y0] = [pressione.clientX, pressione.clientY];
  let inMoto = false;
  // A press on a picture inside a selection would otherwise start the browser's dragging of it.
  const nega = (e: DragEvent) => e.preventDefault();
  const muovi = (e: PointerEvent) => {
    if (!inMoto && Math.hypot(e.clientX - x0, e.clientY - y0) < SOGLIA_PX) return;
    inMoto = true;
    document.body.classList.add('editor-sposta');
    const punto = puntoDiRilascio(area, img, e.clientX, e.clientY, soloVista);
    if (punto) metti(punto);
  };
  const fine = (e: PointerEvent) => {
    window.removeEventListener('pointermove', muovi);
    window.removeEventListener('pointerup', fine);
    window.removeEventListener('pointercancel', fine);
    window.removeEventListener('dragstart', nega, true);
    document.body.classList.remove('editor-sposta');
    if (!inMoto || e.type === 'pointercancel') return;
    ignoraProssimoClic();
    const punto = puntoDiRilascio(area, img, e.clientX, e.clientY, soloVista);
    if (!punto) return;
    const origine = img.parentElement;
    punto.insertNode(img);
    // The block the picture stood alone in goes with it, rather than stay as an empty line.
    if (origine && origine !== area && area.contains(origine) && origine.childNodes.length === 0) origine.remove();
    const dopo = document.createRange();
    dopo.setStartAfter(img);
    dopo.collapse(true);
    metti(dopo);
    spostata();
  };
  window.addEventListener('pointermove', muovi);
  window.addEventListener('pointerup', fine);
  window.addEventListener('pointercancel', fine);
  window.addEventListener('dragstart', nega, true);
}
