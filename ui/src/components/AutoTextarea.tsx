import type { JSX } from 'preact';
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { useTestoProprio, type Lascia } from '../hooks/useTestoProprio';

type Props = Omit<JSX.TextareaHTMLAttributes<HTMLTextAreaElement>, 'value'> & {
  value: string;
  /** Leaving the field with its text; the save it returns, if any, holds the text until it answers. */
  onLascia?: Lascia;
  /**
   * Sizes the field in the next frame together with every other deferred field: a table of
   * thousands of them then costs two layouts, not one each.
   */
  differita?: boolean;
};

// The height to set for the whole content to show: the content's own height plus the borders,
// which a field sized border-box counts in its height and the content's height leaves out.
function altezzaPiena(area: HTMLTextAreaElement): number {
  return area.scrollHeight + area.offsetHeight - area.clientHeight;
}

function adatta(area: HTMLTextAreaElement): void {
  area.style.height = 'auto';
  area.style.height = `${altezzaPiena(area)}px`;
}

// The field's text length at its last sizing: a shorter text may need less height.
const lunghezze = new WeakMap<HTMLTextAreaElement, number>();

/**
 * Sizes the field being typed in at the cost of a key. A key that makes the text longer can only
 * add lines: the field grows when its content overflows, read without touching its height, so the
 * page lays out the field alone and not the table around it (resetting the height to measure it
 * relayouts every row, which in the desktop window's engine took tens of milliseconds a key on a
 * long bill). A shorter text is measured whole, once in the next frame however many keys came.
 */
function adattaBattitura(area: HTMLTextAreaElement): void {
  const prima = lunghezze.get(area) ?? 0;
  lunghezze.set(area, area.value.length);
  if (area.value.length < prima) {
    adattaNelProssimoFrame(area);
  } else if (area.scrollHeight > area.clientHeight) {
    area.style.height = `${altezzaPiena(area)}px`;
  }
}

// The fields waiting for the next frame's sizing: all heights are reset, then all read, then
// all written, so the page lays out twice however many fields there are.
const inAttesa = new Set<HTMLTextAreaElement>();

function adattaNelProssimoFrame(area: HTMLTextAreaElement): void {
  if (inAttesa.size === 0) {
    requestAnimationFrame(() => {
      const aree = [...inAttesa].filter((a) => a.isConnected);
      inAttesa.clear();
      for (const a of aree) a.style.height = 'auto';
      const altezze = aree.map(altezzaPiena);
      aree.forEach((a, i) => {
        a.style.height = `${altezze[i]}px`;
        lunghezze.set(a, a.value.length);
      });
    });
  }
  inAttesa.add(area);
}

/**
 * A one-row text area that grows with its content, also when its width changes. What the user
 * types stays in it while other saves answer, and until its own save has answered (see
 * useTestoProprio).
 */
export function AutoTextarea({
  value,
  onLascia,
  onInput,
  onFocus,
  onBlur,
  class: classe,
  differita = false,
  ...altri
}: Props) {
  const ref = useRef<HTMLTextAreaElement>(null);
  const testo = useTestoProprio(value, onLascia);

  useLayoutEffect(() => {
    if (!ref.current) return;
    if (differita) adattaNelProssimoFrame(ref.current);
    else adatta(ref.current);
    lunghezze.set(ref.current, ref.current.value.length);
  }, [testo.mostrato]);

  useEffect(() => {
    const area = ref.current;
    if (!area) return;
    let larghezza = area.clientWidth;
    const osservatore = new ResizeObserver(() => {
      if (area.clientWidth !== larghezza) {
        larghezza = area.clientWidth;
        // In the next frame, with every other field whose width changed: a window made narrower
        // then lays the page out twice, not once a field, and the new height is not one more
        // change for the observer in the frame it reports (which the engine calls an error).
        adattaNelProssimoFrame(area);
      }
    });
    osservatore.observe(area);
    return () => osservatore.disconnect();
  }, []);

  return (
    <textarea
      {...altri}
      ref={ref}
      rows={1}
      class={`auto-textarea ${classe ?? ''}`}
      value={testo.mostrato}
      onFocus={(e) => {
        testo.onFocus(e);
        if (typeof onFocus === 'function') onFocus(e);
      }}
      onInput={(e) => {
        testo.onInput(e);
        adattaBattitura(e.currentTarget);
        if (typeof onInput === 'function') onInput(e);
      }}
      onBlur={(e) => {
        if (typeof onBlur === 'function') onBlur(e);
        testo.onBlur(e);
      }}
    />
  );
}
