// Every change of a rich-text area's content is a reason to save: typing, the side panel's tools,
// a picture resized, moved, cropped or annotated. The area's DOM is watched rather than each tool
// remembering to ask; what the editor does there only for display is not a change of the text.
import { SCHEMA_IMMAGINE } from '../../lib/immaginiTesto';

/** Attributes the editor sets on a picture while editing it: never part of the stored text. */
const ATTRIBUTI_DI_MODIFICA = new Set(['class', 'draggable']);

function soloDiVista(nodo: Node, soloVista: string | undefined): boolean {
  const el = nodo instanceof Element ? nodo : nodo.parentElement;
  return soloVista !== undefined && el !== null && el.closest(soloVista) !== null;
}

/** Whether `r` changes what a save of `area` would store. */
export function cambiaIlTesto(r: MutationRecord, area: HTMLElement, soloVista: string | undefined): boolean {
  if (r.type === 'childList') return [...r.addedNodes, ...r.removedNodes].some((n) => !soloDiVista(n, soloVista));
  if (soloDiVista(r.target, soloVista)) return false;
  if (r.type === 'characterData') return true;
  if (r.target === area) return false;
  const el = r.target as Element;
  if (el.localName === 'img' && ATTRIBUTI_DI_MODIFICA.has(r.attributeName ?? '')) return false;
  // A stored picture's reference replaced by the picture itself, for display.
  return !(r.oldValue?.startsWith(SCHEMA_IMMAGINE) ?? false);
}

/** Calls `cambiato` after every batch of changes of `area` that a save would store; returns the stop. */
export function osservaModifiche(area: HTMLElement, soloVista: string | undefined, cambiato: () => void): () => void {
  const osservatore = new MutationObserver((registro) => {
    if (registro.some((r) => cambiaIlTesto(r, area, soloVista))) cambiato();
  });
  osservatore.observe(area, { subtree: true, childList: true, characterData: true, attributes: true, attributeOldValue: true });
  return () => osservatore.disconnect();
}
