// Where the keyboard goes after the user's acts. An act (a press, a shortcut, a panel opened)
// notes where the focus stands; what it brings about later (an answer, a row drawn) may move the
// focus only while it is still there, so that a late answer never pulls the keys out of a field
// the user has gone on typing in.

/** The element that has the focus, or null when it is on the page itself. */
export function elementoAttivo(): HTMLElement | null {
  const el = document.activeElement;
  return el instanceof HTMLElement && el !== document.body && el.isConnected ? el : null;
}

/**
 * Notes where the focus is now. The answer tells whether it is still there, or only fell to the
 * page (the pressed button went away with what it did): then what the act made may take it.
 */
export function fuocoFermo(): () => boolean {
  const qui = elementoAttivo();
  return () => {
    const ora = elementoAttivo();
    return ora === null || ora === qui;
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

/**
 * Shows what an act of the user has just added: brings the element `trova()` finds into view and
 * gives the focus to its first field, when `fermo()` says the focus is still where the act left
 * it. The element may not be drawn yet (a list drawn in part draws it once scrolled to it, a
 * render comes after the answer): it is looked for at every frame for up to `ms`, and
 * `avvicina()`, when given, is called before each look that finds nothing.
 */
export function mostraNuovo(
  trova: () => HTMLElement | null,
  fermo: () => boolean,
  { ms = 3000, avvicina }: { ms?: number; avvicina?: () => void } = {},
): void {
  const fine = performance.now() + ms;
  const prova = () => {
    const el = trova();
    if (el?.isConnected) {
      el.scrollIntoView({ block: 'nearest' });
      const campo = primoCampo(el);
      if (campo && fermo()) campo.focus({ preventScroll: true });
      return;
    }
    if (performance.now() > fine) return;
    avvicina?.();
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
