import { useEffect } from 'preact/hooks';
import { elementoAttivo, fuocoDiRipiego, primoCampo } from '../lib/fuoco';

/** What holds the focus inside a dialog: dialogs give it back themselves when they close. */
const DIALOGO = '.modal, [role=dialog], [role=alertdialog]';
/** A row of a list or a table: when it goes, the focus goes on to the row after it. */
const RIGA = new Set(['TR', 'LI']);

/** The view's heading, made focusable, else the main area itself. */
function titoloVista(): HTMLElement | null {
  const main = document.querySelector<HTMLElement>('main.contenuto, main');
  if (!main) return null;
  const titolo = [...main.querySelectorAll<HTMLElement>('h1, h2, h3')].find((h) => h.getClientRects().length > 0);
  const dove = titolo ?? main;
  if (!dove.hasAttribute('tabindex')) dove.setAttribute('tabindex', '-1');
  return dove;
}

/** True when some of `el` lies inside the window. */
function inVista(el: HTMLElement): boolean {
  const r = el.getBoundingClientRect();
  return r.height > 0 && r.bottom > 0 && r.top < window.innerHeight;
}

/**
 * In `riga`, when it is in view, the control like `perso` (same name, else same title or label),
 * else its first field. A row out of view is passed over: rows leave a list drawn in part as it
 * scrolls, and the focus must not chase them.
 */
function comePerso(riga: Element, perso: HTMLElement): HTMLElement | null {
  if (!(riga instanceof HTMLElement) || !riga.isConnected || !inVista(riga)) return null;
  for (const attributo of ['name', 'title', 'aria-label']) {
    const valore = perso.getAttribute(attributo);
    const simile = valore && riga.querySelector<HTMLElement>(`[${attributo}="${CSS.escape(valore)}"]:not([disabled])`);
    if (simile) return simile;
  }
  return primoCampo(riga);
}

/**
 * True when what went from `genitore` was a view or a panel: the part of the page outside the
 * main area (the breadcrumb), the main area's own content, or a part holding a heading.
 */
function unaVista(genitore: Node, tolto: Element): boolean {
  const main = document.querySelector('main');
  if (!main) return false;
  return !main.contains(genitore) || genitore === main || tolto.querySelector('h1, h2, h3') !== null;
}

/** The row after `record`'s removed one that takes the focus, else the one before. */
function rigaSeguente(record: MutationRecord, perso: HTMLElement): HTMLElement | null {
  for (const [inizio, passo] of [
    [record.nextSibling, (e: Element) => e.nextElementSibling],
    [record.previousSibling, (e: Element) => e.previousElementSibling],
  ] as const) {
    let riga: Element | null = inizio instanceof Element ? inizio : null;
    for (let i = 0; riga && i < 20; i++, riga = passo(riga)) {
      const dove = comePerso(riga, perso);
      if (dove) return dove;
    }
  }
  return null;
}

/**
 * Keeps the keyboard's place when what held the focus leaves the page (a row deleted, a view
 * left by its breadcrumb or by a shortcut): the focus goes to the row after the one that went
 * (else the one before), or to the heading of the view shown, never to the page's body where the
 * next Tab would start from the top. Dialogs and panels that give the focus back themselves go
 * first: this acts only when the focus is still lost once they have.
 */
export function useFuocoMaiPerso(): void {
  useEffect(() => {
    let ultimo: HTMLElement | null = null;
    const nota = (e: FocusEvent) => {
      const el = e.target;
      if (el instanceof HTMLElement && !el.closest(DIALOGO)) ultimo = el;
    };
    const osserva = new MutationObserver((records) => {
      const perso = ultimo;
      if (!perso || perso.isConnected || elementoAttivo()) return;
      ultimo = null;
      const record = records.find((r) => [...r.removedNodes].some((n) => n === perso || n.contains(perso)));
      const tolto = record && [...record.removedNodes].find((n) => n === perso || n.contains(perso));
      if (!record || !(tolto instanceof Element)) return;
      // A row went (deleted): the row after it, else the one before. A view or a panel went (a
      // breadcrumb, a shortcut): the heading of the view shown. Anything else (the part of a long
      // list that scrolled away) leaves the focus where the browser puts it.
      const seguente = RIGA.has(tolto.tagName) ? rigaSeguente(record, perso) : null;
      const vista = !seguente && unaVista(record.target, tolto);
      if (!seguente && !vista) return;
      // After what gives the focus back by itself on a 0 ms timer (a dialog, a side panel).
      setTimeout(() => {
        if (elementoAttivo()) return;
        const dove = seguente?.isConnected ? seguente : vista ? titoloVista() : null;
        if (dove) fuocoDiRipiego(dove, seguente ? { preventScroll: true } : undefined);
      }, 0);
    });
    document.addEventListener('focusin', nota);
    osserva.observe(document.body, { childList: true, subtree: true });
    return () => {
      document.removeEventListener('focusin', nota);
      osserva.disconnect();
    };
  }, []);
}
