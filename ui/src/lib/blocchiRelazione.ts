// A report's stored body turned into the blocks its documents are written from. The documents
// never read HTML: the body is parsed here, in an inert document (nothing loads, nothing runs),
// and flattened into paragraphs of formatted runs, pictures and tables. Formatting is only ever
// added on the way up from a text to the body, never removed.
import { imagesForExport } from './immaginiTesto';
import { dichiarazioni } from './testoRicco';
import type { RelBlock, RelRun } from './tipi';

/** The pictures' references replaced by their data, the dialogs' attributes dropped. */
export const resolve = imagesForExport;

const ID_RADICE = '__tmel_root__';
const BLOCCHI = new Set(['p', 'div', 'blockquote', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
const ALLINEAMENTI = new Set(['left', 'center', 'right', 'justify']);
const DATA_URL = /^data:image\/[a-z0-9.+-]+;base64,/i;
const DIMENSIONE = /^([0-9.]+)\s*(pt|px)?$/;

/** The last value of the inline declaration `nome` of `el`, trimmed; empty when it has none. */
function stile(el: Element, nome: string): string {
  let valore = '';
  for (const d of dichiarazioni(el.getAttribute('style') ?? '')) {
    const due = d.indexOf(':');
    if (due >= 0 && d.slice(0, due).trim().toLowerCase() === nome)
      valore = d.slice(due + 1).replace(/!\s*important\s*$/i, '').trim();
  }
  return valore;
}

/** A font-size in whole points (halves upwards), or null for anything but points, pixels or a number. */
export function puntiDaDimensione(valore: string): number | null {
  const m = DIMENSIONE.exec(valore.trim());
  if (!m) return null;
  const n = Number(m[1]);
  if (!Number.isFinite(n) || n === 0) return null;
  return Math.floor((m[2] === 'px' ? (n * 72) / 96 : n) + 0.5);
}

function primoCarattere(famiglia: string): string {
  return famiglia.split(',')[0].replace(/["']/g, '').trim();
}

function runDa(testo: string, el: Element, radice: Element): RelRun {
  let grassetto = false;
  let corsivo = false;
  let sottolineato = false;
  let punti: number | null = null;
  let carattere: string | null = null;
  for (let e: Element | null = el; e && e !== radice; e = e.parentElement) {
    const tag = e.localName;
    if (tag === 'b' || tag === 'strong') grassetto = true;
    if (tag === 'i' || tag === 'em') corsivo = true;
    if (tag === 'u') sottolineato = true;
    const peso = stile(e, 'font-weight').toLowerCase();
    if (peso === 'bold' || (/^\d+$/.test(peso) && Number(peso) >= 600)) grassetto = true;
    if (stile(e, 'font-style').toLowerCase() === 'italic') corsivo = true;
    const linea = stile(e, 'text-decoration-line') || stile(e, 'text-decoration');
    if (linea.toLowerCase().includes('underline')) sottolineato = true;
    if (punti === null) punti = puntiDaDimensione(stile(e, 'font-size'));
    if (carattere === null) {
      const famiglia = stile(e, 'font-family');
      if (famiglia !== '') carattere = primoCarattere(famiglia);
      else if (tag === 'font' && e.hasAttribute('face')) carattere = e.getAttribute('face');
    }
  }
  const run: RelRun = { text: testo };
  if (grassetto) run.bold = true;
  if (corsivo) run.italic = true;
  if (sottolineato) run.underline = true;
  if (punti !== null) run.sizePt = punti;
  if (carattere) run.font = carattere;
  return run;
}

function bloccoImmagine(img: Element): RelBlock {
  const src = img.getAttribute('src') ?? '';
  const m = DATA_URL.exec(src);
  const larghezza = parseInt(stile(img, 'width'), 10);
  const float = stile(img, 'float').toLowerCase();
  const align =
    float === 'left' ? 'left' : float === 'right' ? 'right' : stile(img, 'margin').toLowerCase().includes('auto') ? 'center' : 'left';
  return {
    kind: 'image',
    data: m ? src.slice(m[0].length) : '',
    pct: Number.isFinite(larghezza) && larghezza !== 0 ? larghezza : 50,
    align,
  };
}

function bloccoTabella(tabella: HTMLTableElement): RelBlock {
  return {
    kind: 'table',
    rows: Array.from(tabella.rows).map((r) => Array.from(r.cells).map((c) => (c.textContent ?? '').trim())),
  };
}

function stileBlocco(el: Element): string {
  if (el.classList.contains('rel-note')) return 'note';
  const tag = el.localName;
  if (tag === 'h1' || tag === 'h2') return tag;
  return /^h[3-6]$/.test(tag) ? 'h3' : 'normal';
}

class Conversione {
  readonly blocchi: RelBlock[] = [];
  constructor(private readonly radice: Element) {}

  inline(el: Element, runs: RelRun[]): void {
    for (const nodo of Array.from(el.childNodes)) {
      if (nodo.nodeType === Node.TEXT_NODE) {
        if ((nodo.textContent ?? '').length > 0) runs.push(runDa(nodo.textContent!, el, this.radice));
      } else if (nodo instanceof Element) {
        if (nodo.localName === 'br') runs.push({ text: ' ' });
        else if (nodo.localName !== 'img') this.inline(nodo, runs);
      }
    }
  }

  blocco(el: Element, style: string, align: string, list: string): void {
    let runs: RelRun[] = [];
    const chiudi = () => {
      if (runs.some((r) => r.text !== '')) this.blocchi.push({ kind: 'paragraph', style, align, list, runs });
      runs = [];
    };
    for (const nodo of Array.from(el.childNodes)) {
      if (nodo.nodeType === Node.TEXT_NODE) {
        if ((nodo.textContent ?? '').length > 0) runs.push(runDa(nodo.textContent!, el, this.radice));
        continue;
      }
      if (!(nodo instanceof Element)) continue;
      const tag = nodo.localName;
      if (tag === 'img') {
        chiudi();
        this.blocchi.push(bloccoImmagine(nodo));
      } else if (tag === 'br') chiudi();
      else if (tag === 'table') {
        chiudi();
        this.blocchi.push(bloccoTabella(nodo as HTMLTableElement));
      } else if (tag === 'ul' || tag === 'ol') {
        chiudi();
        const lettere = tag === 'ol' && stile(nodo, 'list-style-type').toLowerCase() === 'lower-alpha';
        const tipo = tag === 'ul' ? 'bullet' : lettere ? 'letter' : 'number';
        for (const li of Array.from(nodo.children)) if (li.localName === 'li') this.blocco(li, 'normal', align, tipo);
      } else if (BLOCCHI.has(tag)) {
        chiudi();
        const proprio = stile(nodo, 'text-align').toLowerCase();
        const prima = this.blocchi.length;
        this.blocco(nodo, stileBlocco(nodo), ALLINEAMENTI.has(proprio) ? proprio : align, '');
        if (this.blocchi.length === prima && nodo.querySelector('br'))
          this.blocchi.push({ kind: 'paragraph', style: 'normal', align: 'left', list: '', runs: [{ text: '' }] });
      } else this.inline(nodo, runs);
    }
    chiudi();
  }
}

/** The blocks of a body whose pictures are already resolved; an empty or absent body gives none. */
export function convert(corpo: string | null | undefined): RelBlock[] {
  const doc = new DOMParser().parseFromString(
    `<body><div id="${ID_RADICE}">${corpo ?? ''}</div></body>`,
    'text/html',
  );
  const radice = doc.getElementById(ID_RADICE);
  if (!radice) return [];
  const conversione = new Conversione(radice);
  conversione.blocco(radice, 'normal', 'left', '');
  return conversione.blocchi;
}

/** The blocks a report's documents are written from: its stored body, resolved then converted. */
export async function blocchiRelazione(corpo: string): Promise<RelBlock[]> {
  return convert(await resolve(corpo));
}
