/**
 * Where a panel fixed on the window opens beside the button `r` it belongs to: under it, its
 * right edge on the button's, kept inside the window; above the button when there is no room
 * below, so that a field low in the page does not open a panel off the window.
 */
export function posizionePannello(r: DOMRect, larghezza: number, altezza: number): { top: number; left: number } {
  const sotto = r.bottom + 4;
  const sopra = r.top - altezza - 4;
  const top = sotto + altezza <= window.innerHeight - 8 || sopra < 8 ? sotto : sopra;
  return { top, left: Math.max(8, Math.min(r.right - larghezza, window.innerWidth - larghezza - 8)) };
}
