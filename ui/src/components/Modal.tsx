// The one modal dialog of the interface: backdrop, head with title and close button, body.
import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { useCimaModale } from '../hooks/useCimaModale';
import { useLingua } from '../hooks/useLingua';
import { useTrappolaFocus } from '../hooks/useTrappolaFocus';

interface Props {
  titolo: string;
  descrizione?: string;
  onClose: () => void;
  /** Wider dialogs for views that need room (the default is 460 px). */
  larghezza?: number;
  class?: string;
  /** While true (an import running), Escape, the backdrop and the close button do nothing. */
  chiusuraBloccata?: boolean;
  children?: ComponentChildren;
}

export function Modal({ titolo, descrizione, onClose, larghezza, class: classe, chiusuraBloccata, children }: Props) {
  const t = useLingua();
  const box = useRef<HTMLDivElement>(null);
  const inCima = useCimaModale();
  const chiudi = () => {
    if (!chiusuraBloccata) onClose();
  };
  useTrappolaFocus(box, chiudi, inCima);

  return (
    <div
      class="modal-sfondo"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) chiudi();
      }}
    >
      <div
        ref={box}
        class={`modal ${classe ?? ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={titolo}
        style={larghezza ? { maxWidth: `${larghezza}px` } : undefined}
      >
        <div class="modal-testa">
          <h2>{titolo}</h2>
          <button type="button" class="modal-chiudi" title={t('com.chiudi')} aria-label={t('com.chiudi')}
            disabled={chiusuraBloccata}
            onClick={chiudi}
          >
            ✕
          </button>
        </div>
        <div class="modal-corpo">
          {descrizione && <p class="modal-descrizione">{descrizione}</p>}
          {children}
        </div>
      </div>
    </div>
  );
}
