import { useEffect, useLayoutEffect, type MutableRef } from 'preact/hooks';
import { useLatest } from './useLatest';
import { useRitornoFocus } from './useRitornoFocus';

const FOCALIZZABILI =
  'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

function focalizzabili(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCALIZZABILI)].filter(
    (el) => !el.hasAttribute('disabled') && el.getAttribute('tabindex') !== '-1',
  );
}

/**
 * Keeps Tab inside `box` while `attiva()` holds: Tab on the last element goes to the first,
 * Shift+Tab on the first (or from outside) to the last, a focus found outside comes to the
 * first. Escape calls `chiudi`. Right after mounting, the first field (else the first button)
 * takes the focus, on a 0 ms timer so that the content exists first.
 */
export function useTrappolaFocus(
  box: MutableRef<HTMLElement | null>,
  chiudi: () => void,
  attiva: () => boolean,
): void {
  const ultimaChiudi = useLatest(chiudi);
  const ultimaAttiva = useLatest(attiva);
  useRitornoFocus();

  useEffect(() => {
    const timer = setTimeout(() => {
      const el = box.current;
      if (!el) return;
      const primo =
        el.querySelector<HTMLElement>('input:not([disabled]), select:not([disabled]), textarea:not([disabled])') ??
        el.querySelector<HTMLElement>('button:not([disabled])');
      primo?.focus();
    }, 0);
    return () => clearTimeout(timer);
  }, []);

  // Escape and Tab are caught from the moment the dialog is in the page, before it is painted: a key
  // pressed as soon as it shows must not reach the page beneath it.
  useLayoutEffect(() => {
    const tasto = (e: KeyboardEvent) => {
      if (!ultimaAttiva.current()) return;
      const el = box.current;
      if (!el) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        ultimaChiudi.current();
        return;
      }
      if (e.key !== 'Tab') return;
      const elenco = focalizzabili(el);
      if (elenco.length === 0) return;
      const primo = elenco[0]!;
      const ultimo = elenco[elenco.length - 1]!;
      const attivo = document.activeElement;
      const dentro = attivo instanceof Node && el.contains(attivo);
      if (e.shiftKey) {
        if (!dentro || attivo === primo) {
          e.preventDefault();
          ultimo.focus();
        }
      } else if (!dentro) {
        e.preventDefault();
        primo.focus();
      } else if (attivo === ultimo) {
        e.preventDefault();
        primo.focus();
      }
    };
    document.addEventListener('keydown', tasto, true);
    return () => document.removeEventListener('keydown', tasto, true);
  }, []);
}
