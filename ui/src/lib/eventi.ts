// In-page announcements: every change of a shared preference is told to the rest of the page
// with one window event named "tarvomelin:" and the topic, so that views which are not children
// of each other stay in step without knowing about one another.

export type ArgomentoEvento =
  | 'lingua'
  | 'sezioni'
  | 'ruoli'
  | 'nuovoProgetto'
  | 'catalogo'
  | 'coda-prezzari';

/** The window event name of a topic. */
export function nomeEvento(argomento: ArgomentoEvento): string {
  return `tarvomelin:${argomento}`;
}

/** Dispatches the topic's event on the window, with `detail` when one is given. */
export function annuncia(argomento: ArgomentoEvento, detail?: unknown): void {
  const nome = nomeEvento(argomento);
  window.dispatchEvent(detail === undefined ? new Event(nome) : new CustomEvent(nome, { detail }));
}
