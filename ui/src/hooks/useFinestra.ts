// Draws only the part of a long list that is near the visible area of its scrolling ancestor:
// a bill of thousands of rows would otherwise cost the browser seconds of layout each time it is
// opened. The items left out are stood in for by empty space as tall as they were when last
// drawn (or as the average drawn item, if never drawn), so the scroll bar keeps the whole list.
import { useEffect, useLayoutEffect, useReducer, useRef } from 'preact/hooks';
import { assestamento } from '../lib/fuoco';
import { useLatest } from './useLatest';

/** Pixels drawn beyond the visible area, above and below: Tab and small scrolls find rows ready. */
const MARGINE = 900;
/** The height of an item before any item has been drawn. */
const STIMA = 40;

export interface Finestra {
  /** The items drawn are those from `da` included to `a` excluded. */
  da: number;
  a: number;
  /** The height the items from `i` included to `j` excluded take, drawn or not. */
  spazio: (i: number, j: number) => number;
  /**
   * Scrolls the list so that the place of the item `chiave` stands in the middle of the visible
   * area, drawn or not: an item far from the drawn part is drawn in the frames that follow.
   */
  avvicina: (chiave: string) => void;
}

/** The nearest ancestor of `el` that scrolls, or null when the window does. */
export function contenitoreScorrevole(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const o = getComputedStyle(p).overflowY;
    if (o === 'auto' || o === 'scroll') return p;
  }
  return null;
}

/** The last index whose start is at or above `y` (0 when none is): the item that holds `y`. */
function indiceA(inizi: Float64Array, y: number): number {
  let basso = 0;
  let alto = inizi.length - 1;
  while (basso < alto) {
    const m = (basso + alto + 1) >> 1;
    if (inizi[m] <= y) basso = m;
    else alto = m - 1;
  }
  return basso;
}

/**
 * `chiavi` are the items' keys in order; every element drawn for an item carries the attribute
 * `data-voce` with its key, inside `radice`. The item holding the focus is let go (its field is
 * left, so it saves) before it goes out of the drawn part.
 */
export function useFinestra(chiavi: string[], radice: { readonly current: HTMLElement | null }): Finestra {
  const [, ridisegna] = useReducer((n: number) => n + 1, 0);
  const altezze = useRef(new Map<string, number>());
  const media = useRef(STIMA);
  // The visible area, in pixels from the start of the list, widened by the margin.
  const vista = useRef({ su: -MARGINE, giu: window.innerHeight + MARGINE });

  const n = chiavi.length;
  const inizi = new Float64Array(n + 1);
  for (let i = 0; i < n; i++) inizi[i + 1] = inizi[i] + (altezze.current.get(chiavi[i]) ?? media.current);
  const da = Math.min(indiceA(inizi, vista.current.su), Math.max(0, n - 1));
  const a = Math.max(da, Math.min(n, indiceA(inizi, vista.current.giu) + 1));
  const corrente = { da, a, inizi, chiavi };
  const ultimo = useLatest(corrente);

  // Answers whether the list is drawn anew: its items may then move again.
  const aggiorna = useLatest((): boolean => {
    const el = radice.current;
    if (!el) return false;
    const { da, a, inizi, chiavi } = ultimo.current;
    let cambiate = false;

    // Each drawn item's height, from the top of its first element to the bottom of its last.
    const estremi = new Map<string, [number, number]>();
    for (const e of el.querySelectorAll<HTMLElement>('[data-voce]')) {
      const r = e.getBoundingClientRect();
      const k = e.dataset.voce!;
      const v = estremi.get(k);
      if (v) v[1] = Math.max(v[1], r.bottom);
      else estremi.set(k, [r.top, r.bottom]);
    }
    const ordine = [...estremi.entries()].map(([k, [cima, fondo]]) => [k, cima, fondo - cima] as const);
    for (const [k, , h] of ordine) {
      if (Math.abs((altezze.current.get(k) ?? -10) - h) > 0.5) {
        altezze.current.set(k, h);
        cambiate = true;
      }
    }

    // The estimate for the items never drawn is the median of every item drawn so far, changed
    // only when it is off by a tenth: were it to follow every small change, the thousands of items
    // it stands for would change height at once and move the drawn part again, item after item.
    // Taken from the items drawn now alone, it went back and forth where short and tall items meet
    // (the drawn part moved by the estimate drew the other kind, which moved it back), frame after
    // frame; the median, unlike the mean, is not moved by a few chapter headers.
    if (cambiate && altezze.current.size > 0) {
      const tutte = [...altezze.current.values()].sort((x, y) => x - y);
      const stima = tutte[tutte.length >> 1];
      if (stima > 0 && Math.abs(stima - media.current) > media.current / 10) media.current = stima;
    }

    // Where the list starts on screen: the first drawn item less the space above it.
    const primo = ordine.length > 0 ? ordine[0][1] - inizi[da] : el.getBoundingClientRect().top;
    const scorre = contenitoreScorrevole(el);
    const cimaVista = scorre ? scorre.getBoundingClientRect().top : 0;
    const altezzaVista = scorre ? scorre.clientHeight : window.innerHeight;
    vista.current = { su: cimaVista - primo - MARGINE, giu: cimaVista - primo + altezzaVista + MARGINE };

    const nuovoDa = Math.min(indiceA(inizi, vista.current.su), Math.max(0, chiavi.length - 1));
    const nuovoA = Math.max(nuovoDa, Math.min(chiavi.length, indiceA(inizi, vista.current.giu) + 1));
    if (nuovoDa === da && nuovoA === a && !cambiate) return false;

    const attivo = document.activeElement as HTMLElement | null;
    const chiaveAttiva = attivo && el.contains(attivo) ? attivo.closest<HTMLElement>('[data-voce]')?.dataset.voce : undefined;
    if (chiaveAttiva !== undefined) {
      const i = chiavi.indexOf(chiaveAttiva);
      if (i >= 0 && (i < nuovoDa || i >= nuovoA)) attivo!.blur();
    }
    ridisegna(0);
    return true;
  });

  // Measured in the frame after drawing, once the fields that size themselves in that frame
  // (the rows' text areas) have done so; scrolling, resizing and fields growing measure again.
  // From a change until a measure that moves nothing, the list is settling: a row just added
  // waits for it before it takes the focus, since a row placed by estimated heights moves once
  // the rows around it are measured.
  const pianifica = useRef<() => void>(() => undefined);
  useLayoutEffect(() => pianifica.current());

  useEffect(() => {
    const el = radice.current;
    if (!el) return;
    const io = {};
    let attesa = 0;
    const piu = () => {
      if (attesa) return;
      assestamento(io, true);
      attesa = requestAnimationFrame(() => {
        attesa = 0;
        // Drawn anew, the list measures again once drawn (the layout effect above).
        if (!aggiorna.current()) assestamento(io, false);
      });
    };
    pianifica.current = piu;
    piu();
    const scorre = contenitoreScorrevole(el) ?? window;
    scorre.addEventListener('scroll', piu, { passive: true });
    window.addEventListener('resize', piu);
    const osservatore = new ResizeObserver(piu);
    osservatore.observe(el);
    return () => {
      pianifica.current = () => undefined;
      scorre.removeEventListener('scroll', piu);
      window.removeEventListener('resize', piu);
      osservatore.disconnect();
      cancelAnimationFrame(attesa);
      assestamento(io, false);
    };
  }, []);

  const avvicina = (chiave: string) => {
    const el = radice.current;
    const { da, inizi, chiavi } = ultimo.current;
    const i = chiavi.indexOf(chiave);
    if (!el || i < 0) return;
    // Where the list starts on screen, as measured: the first drawn item less the space above it.
    const primo = el.querySelector<HTMLElement>('[data-voce]');
    const inizio = primo ? primo.getBoundingClientRect().top - inizi[da] : el.getBoundingClientRect().top;
    const scorre = contenitoreScorrevole(el);
    const cimaVista = scorre ? scorre.getBoundingClientRect().top : 0;
    const altezzaVista = scorre ? scorre.clientHeight : window.innerHeight;
    const di = inizio + (inizi[i] + inizi[i + 1]) / 2 - (cimaVista + altezzaVista / 2);
    if (scorre) scorre.scrollTop += di;
    else window.scrollBy(0, di);
  };

  return { da, a, spazio: (i, j) => (j > i ? inizi[j] - inizi[i] : 0), avvicina };
}
