// The allow-list through which every stored rich text enters the page, and through which the
// editors pass their HTML before saving it. A stored text is outside input: a backup or a safety
// copy may carry one written elsewhere. It is parsed in an inert document (DOMParser: nothing
// loads, nothing runs) and walked:
// (1) only the elements the editors write stay; an `a` keeps its text; every other element goes
//     with its content;
// (2) only `class` (the editors' own tokens), `style` (the editors' own properties, no value that
//     can fetch or run anything), `face` on `font` and the picture attributes of an `img` stay;
// (3) a picture attribute stays only as an embedded picture's data URL or a reference of the
//     image store; an `img` left without a source goes.
// What is allowed comes out as it went in, attribute texts included.

const ELEMENTI = new Set([
  'p', 'div', 'br', 'span', 'font', 'b', 'strong', 'i', 'em', 'u',
  'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'ul', 'ol', 'li',
  'table', 'thead', 'tbody', 'tr', 'td', 'th', 'img',
]);

const CLASSI = new Set(['rel-note', 'rel-table']);

const PROPRIETA = new Set([
  'font-size', 'font-family', 'font-weight', 'font-style', 'text-decoration', 'text-decoration-line',
  'text-align', 'list-style-type', 'width', 'height', 'float', 'display', 'margin', 'vertical-align',
  'border-color',
]);

const ATTRIBUTI_FONTE = ['src', 'data-orig', 'data-annot-base'];

const DATA_URL_IMMAGINE = /^data:image\/(png|jpeg|webp|gif);base64,[A-Za-z0-9+/=\s]*$/;
const RIFERIMENTO_IMMAGINE = /^tmel-img:\/\/[A-Za-z0-9._-]+$/;

/** Whether `valore` may be the source of a picture: embedded data or a name of the image store. */
export function fonteImmagineAmmessa(valore: string): boolean {
  if (DATA_URL_IMMAGINE.test(valore)) return true;
  return RIFERIMENTO_IMMAGINE.test(valore) && !valore.includes('..');
}

/**
 * Splits an inline style into its declarations, keeping quoted texts and parentheses whole, so
 * that a ";" inside a font name does not cut a declaration in two.
 */
export function dichiarazioni(stile: string): string[] {
  const out: string[] = [];
  let corrente = '';
  let virgolette: string | null = null;
  let parentesi = 0;
  for (const c of stile) {
    if (virgolette) {
      if (c === virgolette) virgolette = null;
    } else if (c === '"' || c === "'") virgolette = c;
    else if (c === '(') parentesi++;
    else if (c === ')') parentesi = Math.max(0, parentesi - 1);
    else if (c === ';' && parentesi === 0) {
      out.push(corrente);
      corrente = '';
      continue;
    }
    corrente += c;
  }
  out.push(corrente);
  return out.filter((d) => d.trim() !== '');
}

function dichiarazioneAmmessa(d: string): boolean {
  const due = d.indexOf(':');
  if (due < 0) return false;
  const nome = d.slice(0, due).trim().toLowerCase();
  const valore = d.slice(due + 1).toLowerCase();
  if (!PROPRIETA.has(nome)) return false;
  // A backslash or a comment could spell "url(" in a way the test below would not see.
  return !/url\(|expression|javascript:|\\|\/\*/.test(valore.replace(/\s+/g, ''));
}

/** The allowed part of an inline style, the whole text when nothing goes, null when nothing stays. */
function stileAmmesso(stile: string): string | null {
  const tutte = dichiarazioni(stile);
  const tenute = tutte.filter(dichiarazioneAmmessa);
  if (tenute.length === 0) return null;
  if (tenute.length === tutte.length) return stile;
  return tenute.map((d) => d.trim()).join('; ') + ';';
}

function ripulisciAttributi(el: Element, tag: string): void {
  for (const { name: nome, value: valore } of Array.from(el.attributes)) {
    let tieni: string | null = null;
    if (nome === 'class') {
      const classi = valore.split(/\s+/).filter((c) => CLASSI.has(c));
      tieni = classi.length === 0 ? null : classi.length === valore.trim().split(/\s+/).length ? valore : classi.join(' ');
    } else if (nome === 'style') tieni = stileAmmesso(valore);
    else if (nome === 'face' && tag === 'font') tieni = valore;
    else if (tag === 'img' && ATTRIBUTI_FONTE.includes(nome)) tieni = fonteImmagineAmmessa(valore.trim()) ? valore : null;
    else if (tag === 'img' && nome === 'data-annot') tieni = valore;
    if (tieni === null) el.removeAttribute(nome);
    else if (tieni !== valore) el.setAttribute(nome, tieni);
  }
}

/** Walks the children of `radice` (in an inert document) and leaves only what the allow-list admits. */
function ripulisciFigli(radice: Node): void {
  for (const nodo of Array.from(radice.childNodes)) {
    if (nodo.nodeType === Node.TEXT_NODE) continue;
    if (nodo.nodeType !== Node.ELEMENT_NODE) {
      nodo.remove();
      continue;
    }
    const el = nodo as Element;
    // Elements of another namespace (svg, math) are never the editors' even when named alike.
    const tag = el.namespaceURI === 'http://www.w3.org/1999/xhtml' ? el.localName : '';
    if (tag === 'a') {
      el.replaceWith(el.ownerDocument.createTextNode(el.textContent ?? ''));
      continue;
    }
    if (!ELEMENTI.has(tag)) {
      el.remove();
      continue;
    }
    ripulisciAttributi(el, tag);
    if (tag === 'img' && !el.hasAttribute('src')) {
      el.remove();
      continue;
    }
    ripulisciFigli(el);
  }
}

/** `html` parsed in an inert document and passed through the allow-list: its body. */
export function corpoRipulito(html: string): HTMLElement {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  ripulisciFigli(doc.body);
  return doc.body;
}

/** `html` through the allow-list, as HTML text. */
export function ripulisciTestoRicco(html: string): string {
  return corpoRipulito(html).innerHTML;
}
