import type { JSX } from 'preact';
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';

type Props = JSX.TextareaHTMLAttributes<HTMLTextAreaElement>;

function adatta(area: HTMLTextAreaElement): void {
  area.style.height = 'auto';
  area.style.height = `${area.scrollHeight}px`;
}

/** A one-row text area that grows with its content, also when its width changes. */
export function AutoTextarea({ onInput, class: classe, ...altri }: Props) {
  const ref = useRef<HTMLTextAreaElement>(null);

  useLayoutEffect(() => {
    if (ref.current) adatta(ref.current);
  }, [altri.value]);

  useEffect(() => {
    const area = ref.current;
    if (!area) return;
    let larghezza = area.clientWidth;
    const osservatore = new ResizeObserver(() => {
      if (area.clientWidth !== larghezza) {
        larghezza = area.clientWidth;
        adatta(area);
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
      onInput={(e) => {
        adatta(e.currentTarget);
        if (typeof onInput === 'function') onInput(e);
      }}
    />
  );
}
