// Where the keyboard goes after the user's acts. An act (a press, a shortcut, a panel opened)
// notes where the focus stands; what it brings about later (an answer, a row drawn) may move the
// focus only while it is still there, so that a late answer never pulls the keys out of a field
// the user has gone on typing in.

/** The element that has the focus, or null when it is on the page itself. */
export function elementoAttivo(): HTMLElement | null {
  const el = document.activeElement;
  return el instanceof HTMLElement && el !== document.body && el.isConnected ? el : null;
}

// Where the page itself put a focus it found lost (the row after a deleted one, the view's
// heading), while it stays there: no choice of the user's.
const ripieghi = new WeakSet<HTMLElement>();

/** Gives the focus to `el` in place of one that was lost, as the page's own choice. */
export function fuocoDiRipiego(el: HTMLElement, opzioni?: FocusOptions): void {
  ripieghi.add(el);
  el.addEventListener('blur', () => ripieghi.delete(el), { once: true });
  el.focus(opzioni);
  if (document.activeElement !== el) ripieghi.delete(el);
}

/**
 * Notes where the focus is now. The answer tells whether it is still there, or only fell to the
 * page (the pressed button went away with what it did, and the page may have put the focus on
 * the view's heading meanwhile): then what the act made may take it.
 */
export function fuocoFermo(): () => boolean {
  const qui = elementoAttivo();
  return () => {
    const ora = elementoAttivo();
    return ora === null || ora === qui || ripieghi.has(ora);
  };
}

/**
 * fuocoFermo for an act finished in a dialog it opens (a pick, an import): the focus may also be
 * in that dialog, or back on the opener once it closed.
 */
export function fuocoFermoODialogo(): () => boolean {
  const fermo = fuocoFermo();
  return () => fermo() || !!elementoAttivo()?.closest('.modal');
}

/** True while the user is in a field that takes typing. */
export function inCampoScrivibile(): boolean {
  const el = elementoAttivo();
  if (!el) return false;
  if (el.isContentEditable || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  return el instanceof HTMLInputElement && !['button', 'submit', 'checkbox', 'radio', 'file', 'reset'].includes(el.type);
}

const CAMPI =
  'input:not([disabled]):not([type=hidden]), select:not([disabled]), textarea:not([disabled]), [contenteditable="true"]';

/** The first field of `box` that takes the focus, else its first enabled button. */
export function primoCampo(box: HTMLElement): HTMLElement | null {
  return box.querySelector<HTMLElement>(CAMPI) ?? box.querySelector<HTMLElement>('button:not([disabled])');
}

/** The band of the window, top to bottom, in which `el` can be seen through its scrolling ancestors. */
function bandaVisibile(el: HTMLElement): { cima: number; fondo: number } {
  let cima = 0;
  let fondo = window.innerHeight;
  for (let p = el.parentElement; p; p = p.parentElement) {
    const o = getComputedStyle(p).overflowY;
    if (o !== 'auto' && o !== 'scroll') continue;
    const r = p.getBoundingClientRect();
    cima = Math.max(cima, r.top + p.clientTop);
    fondo = Math.min(fondo, r.top + p.clientTop + p.clientHeight);
  }
  return { cima, fondo };
}

/**
 * Whether `el` stands wholly in view; one taller than the band it is seen in counts when its top
 * and `campo` are. Half a pixel is let go, for rows placed at fractions of a pixel.
 */
function intero(el: HTMLElement, campo: HTMLElement | null): boolean {
  const { cima, fondo } = bandaVisibile(el);
  const r = el.getBoundingClientRect();
  if (r.height <= fondo - cima) return r.top >= cima - 0.5 && r.bottom <= fondo + 0.5;
  const c = (campo ?? el).getBoundingClientRect();
  return r.top >= cima - 0.5 && c.top >= cima - 0.5 && c.bottom <= fondo + 0.5;
}

// The lists drawn in part that are settling: drawn anew, with rows still to measure and place
// (see useFinestra). Until they are done a row in them may still move, by the heights of the
// rows around it once measured.
const inAssestamento = new Set<object>();

/** Notes whether the list `lista` is settling. */
export function assestamento(lista: object, inCorso: boolean): void {
  if (inCorso) inAssestamento.add(lista);
  else inAssestamento.delete(lista);
}

/** Scrolls `el` wholly into view, or, when taller than the band it is seen in, its top. */
function portaInVista(el: HTMLElement): void {
  const { cima, fondo } = bandaVisibile(el);
  el.scrollIntoView({ block: el.getBoundingClientRect().height > fondo - cima ? 'start' : 'nearest' });
}

/**
 * Shows what an act of the user has just added: brings the element `trova()` finds wholly into
 * view and gives the focus to its first field, when `fermo()` says the focus is still where the
 * act left it. The element may not be drawn yet (a list drawn in part draws it once scrolled to
 * it, a render comes after the answer): it is looked for at every frame for up to `ms`, and
 * `avvicina()`, when given, is called before each look that finds nothing. Once drawn, a list
 * drawn in part measures its rows in the frames that follow and may move it again: the field is
 * focused only once every such list has settled and the element has stood wholly in view, at the
 * same place, at two looks in a row, so that the user never types into a field they cannot see.
 * At the end of `ms` it is focused in any case, brought into view first.
 */
export function mostraNuovo(
  trova: () => HTMLElement | null,
  fermo: () => boolean,
  { ms = 3000, avvicina }: { ms?: number; avvicina?: () => void } = {},
): void {
  const fine = performance.now() + ms;
  let ferma: number | null = null;
  const prova = () => {
    const el = trova();
    const scaduto = performance.now() > fine;
    if (!el?.isConnected) {
      if (scaduto) return;
      avvicina?.();
      requestAnimationFrame(prova);
      return;
    }
    const campo = primoCampo(el);
    if (scaduto) {
      if (!intero(el, campo)) portaInVista(el);
      if (campo && fermo()) campo.focus({ preventScroll: true });
      return;
    }
    if (!intero(el, campo)) {
      ferma = null;
      portaInVista(el);
    } else if (inAssestamento.size > 0) {
      ferma = null;
    } else {
      const cima = el.getBoundingClientRect().top;
      if (ferma === cima) {
        if (campo && fermo()) campo.focus({ preventScroll: true });
        return;
      }
      ferma = cima;
    }
    requestAnimationFrame(prova);
  };
  requestAnimationFrame(prova);
}

/** Quotes a value for an attribute selector. */
export const cita = (valore: string) => (typeof CSS !== 'undefined' && CSS.escape ? CSS.escape(valore) : valore.replace(/["\\]/g, '\\$&'));

/**
 * A ref that focuses its field once, when it first appears (a dialog's field shown once its
 * preview has come, a name field opened for renaming), unless the user is typing in another
 * field by then.
 */
export function focusUnaVolta(el: HTMLInputElement | null): void {
  if (!el || el.dataset.focus) return;
  el.dataset.focus = '1';
  setTimeout(() => {
    if (!inCampoScrivibile()) el.focus();
  }, 0);
}

/** mostraNuovo for the row of a table marked with `attributo` = `id`. */
export function mostraRiga(attributo: string, id: string, fermo: () => boolean): void {
  mostraNuovo(() => document.querySelector<HTMLElement>(`[${attributo}="${cita(id)}"]`), fermo);
}
