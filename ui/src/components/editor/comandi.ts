// The changes a rich-text area takes from the side panel, on the page's current selection. The
// browser's editing commands do the work wherever they can, so that undo keeps working.
import { rangeDentro } from './selezione';

/** A browser editing command applied with CSS styling (spans with inline styles, no `b`/`font`). */
export function eseguiConStile(nome: string, valore?: string): void {
  document.execCommand('styleWithCSS', false, 'true');
  document.execCommand(nome, false, valore);
}

/**
 * Sets the selection's font size in points. The browser's command knows only the seven HTML
 * sizes, so the largest is applied as a marker and every `font` carrying it gets the size as an
 * inline style in its place.
 */
export function applicaDimensione(area: HTMLElement, punti: number): void {
  document.execCommand('styleWithCSS', false, 'false');
  document.execCommand('fontSize', false, '7');
  for (const font of Array.from(area.querySelectorAll<HTMLElement>('font[size="7"]'))) {
    font.style.fontSize = `${punti}pt`;
    font.removeAttribute('size');
  }
}

/** A field's number of rows or columns: a whole number from 1 to `massimo`, 1 when not a number. */
export function numeroDiCelle(testo: string, massimo: number): number {
  const n = Math.floor(Number(testo));
  if (!Number.isFinite(n) || n < 1 || testo.trim() === '') return 1;
  return Math.min(n, massimo);
}

/** The HTML of an empty table of `righe` × `colonne` cells, with an empty paragraph after it. */
export function htmlTabella(righe: number, colonne: number): string {
  const riga = `<tr>${'<td><br></td>'.repeat(colonne)}</tr>`;
  return `<table class="rel-table"><tbody>${riga.repeat(righe)}</tbody></table><p><br></p>`;
}

/** The HTML of a note holding `testo` (escaped), with an empty paragraph after it. */
export function htmlNota(testo: string): string {
  const div = document.createElement('div');
  div.textContent = testo;
  return `<div class="rel-note">${div.innerHTML}</div><p><br></p>`;
}

/**
 * Puts the blocks of `html` (our own markup, never outside input) after the area's block that
 * holds the caret, or in its place when that block is empty, or at the end; the caret goes to
 * the start of the first of them. The browser's HTML insertion would nest or split them in ways
 * that depend on where the caret stands, and a table must come out as written.
 */
export function inserisciBlocchi(area: HTMLElement, html: string): void {
  const modello = document.createElement('template');
  modello.innerHTML = html;
  const nodi = Array.from(modello.content.childNodes);
  const range = rangeDentro(area);
  let blocco: Node | null = range?.startContainer ?? null;
  if (blocco === area) {
    area.insertBefore(modello.content, area.childNodes[range!.startOffset] ?? null);
  } else {
    while (blocco && blocco.parentNode !== area) blocco = blocco.parentNode;
    if (!blocco) area.append(...nodi);
    else if (vuoto(blocco)) (blocco as ChildNode).replaceWith(...nodi);
    else (blocco as ChildNode).after(...nodi);
  }
  let primo: Node | null = nodi[0] ?? null;
  while (primo?.firstChild && primo.firstChild.nodeName !== 'BR') primo = primo.firstChild;
  if (!primo) return;
  const cursore = document.createRange();
  cursore.setStart(primo, 0);
  cursore.collapse(true);
  window.getSelection()?.removeAllRanges();
  window.getSelection()?.addRange(cursore);
}

/** Whether a block holds nothing but white space and line breaks. */
function vuoto(nodo: Node): boolean {
  if ((nodo.textContent ?? '').trim() !== '') return false;
  return !(nodo instanceof Element) || nodo.querySelector('img, table') === null;
}

const FORMATTABILI = 'p, div, span, font, h1, h2, h3, h4, li, ul, ol, b, i, u';

/**
 * Removes the selection's formatting, then the style and alignment left on the blocks and
 * inline elements it meets; notes keep theirs.
 */
export function pulisciFormattazione(area: HTMLElement, range: Range | null): void {
  document.execCommand('removeFormat');
  if (!range) return;
  for (const el of Array.from(area.querySelectorAll(FORMATTABILI))) {
    if (el.closest('.rel-note') || !range.intersectsNode(el)) continue;
    el.removeAttribute('style');
    el.removeAttribute('align');
  }
}
