// The sheet drawn as A4 pages: a block that would cross the bottom of a page's text is pushed to
// the next page by a spacer. Spacers are for display only and never saved.

export const CLASSE_SPAZIATORE = 'pgspacer';

const PAGINA_MM = 297;
const STACCO_MM = 16;
const TESTO_MM = 247;
const LARGHEZZA_MM = 210;
/** From the end of one page's text to the start of the next: bottom margin, gap, top margin. */
const SALTO_MM = PAGINA_MM - TESTO_MM + STACCO_MM;

/** Puts the spacers in `foglio` again for its current content. */
export function impagina(foglio: HTMLElement): void {
  foglio.querySelectorAll(`:scope > .${CLASSE_SPAZIATORE}`).forEach((n) => n.remove());
  const mm = foglio.offsetWidth / LARGHEZZA_MM;
  if (!(mm > 0)) return;
  const quadro = foglio.getBoundingClientRect();
  // A zoomed sheet reports its boxes on screen in zoomed pixels.
  const zoom = quadro.width / foglio.offsetWidth || 1;
  const inizio = quadro.top + foglio.clientTop * zoom;
  const cima = parseFloat(getComputedStyle(foglio).paddingTop) || 0;
  const passo = (TESTO_MM + SALTO_MM) * mm;
  for (const blocco of Array.from(foglio.children) as HTMLElement[]) {
    const r = blocco.getBoundingClientRect();
    const sopra = (r.top - inizio) / zoom - cima;
    const altezza = r.height / zoom;
    const pagina = Math.floor(Math.max(0, sopra) / passo);
    const fineTesto = pagina * passo + TESTO_MM * mm;
    if (sopra + altezza <= fineTesto || sopra <= pagina * passo + 1 || altezza > TESTO_MM * mm) continue;
    const spazio = document.createElement('div');
    spazio.className = CLASSE_SPAZIATORE;
    spazio.contentEditable = 'false';
    spazio.style.height = `${fineTesto - sopra + SALTO_MM * mm}px`;
    blocco.before(spazio);
  }
}
