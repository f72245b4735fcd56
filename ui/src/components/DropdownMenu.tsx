// A button that opens a floating list of actions. The list is fixed to the window, so that a
// scrolling table cannot clip it; it therefore closes on any scroll or resize rather than drift.
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { usePannelloFluttuante } from '../hooks/usePannelloFluttuante';

export type VoceMenu =
  | { etichetta: string; azione: () => void; pericolo?: boolean; disabilitata?: boolean }
  | { separatore: true };

interface Props {
  etichetta: string;
  voci: VoceMenu[];
  primario?: boolean;
}

interface Posizione {
  top: number;
  right: number;
}

export function DropdownMenu({ etichetta, voci, primario = false }: Props) {
  const posizione = useSignal<Posizione | null>(null);
  const radice = useRef<HTMLDivElement>(null);
  const bottone = useRef<HTMLButtonElement>(null);

  function apriChiudi() {
    if (posizione.value) {
      posizione.value = null;
      return;
    }
    const r = bottone.current!.getBoundingClientRect();
    posizione.value = { top: r.bottom + 4, right: Math.max(8, window.innerWidth - r.right) };
  }

  const aperto = posizione.value !== null;
  usePannelloFluttuante(aperto, radice, () => (posizione.value = null));

  return (
    <div class="dropdown" ref={radice}>
      <button
        type="button"
        ref={bottone}
        class={`btn btn-sm ${primario ? 'btn-primary' : ''}`}
        aria-haspopup="menu"
        aria-expanded={aperto}
        onClick={apriChiudi}
      >
        {etichetta} ▾
      </button>
      {posizione.value && (
        <div
          class="dropdown-panel"
          role="menu"
          style={{ top: `${posizione.value.top}px`, right: `${posizione.value.right}px` }}
          onClick={() => (posizione.value = null)}
        >
          {voci.map((v, i) =>
            'separatore' in v ? (
              <div key={i} class="dropdown-sep" role="separator" />
            ) : (
              <button
                key={i}
                type="button"
                role="menuitem"
                class={`dropdown-item ${v.pericolo ? 'danger' : ''}`}
                disabled={v.disabilitata}
                onClick={v.azione}
              >
                {v.etichetta}
              </button>
            ),
          )}
        </div>
      )}
    </div>
  );
}
