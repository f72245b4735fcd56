// The picture a dialog works on, loaded from its data URL, and the size it is shown at: scaled
// to fit the given bounds, never enlarged, rounded to whole pixels.
import { useEffect, useState } from 'preact/hooks';

export interface ImmagineCaricata {
  img: HTMLImageElement;
  larghezza: number;
  altezza: number;
}

/**
 * The size of a `larghezza` × `altezza` picture within `maxL` × `maxA`: proportions kept, never
 * enlarged, each side rounded to whole pixels and at least one.
 */
export function misuraEntro(
  larghezza: number,
  altezza: number,
  maxL: number,
  maxA: number,
): { larghezza: number; altezza: number } {
  const scala = Math.min(1, maxL / larghezza, maxA / altezza);
  return { larghezza: Math.max(1, Math.round(larghezza * scala)), altezza: Math.max(1, Math.round(altezza * scala)) };
}

export function usaImmagine(
  dataUrl: string,
  limiti: () => { larghezza: number; altezza: number },
): ImmagineCaricata | null {
  const [caricata, setCaricata] = useState<ImmagineCaricata | null>(null);
  useEffect(() => {
    let vivo = true;
    const img = new Image();
    img.onload = () => {
      if (!vivo) return;
      const { larghezza, altezza } = limiti();
      setCaricata({ img, ...misuraEntro(img.naturalWidth, img.naturalHeight, larghezza, altezza) });
    };
    img.src = dataUrl;
    return () => {
      vivo = false;
    };
  }, [dataUrl]);
  return caricata;
}

/**
 * Follows the pointer from a press until it is released, with positions relative to `area`;
 * `rilascia` runs once at the release.
 */
export function trascina(
  evento: PointerEvent,
  area: HTMLElement,
  muovi: (x: number, y: number) => void,
  rilascia?: () => void,
): void {
  evento.preventDefault();
  evento.stopPropagation();
  const rett = area.getBoundingClientRect();
  const sposta = (e: PointerEvent) => muovi(e.clientX - rett.left, e.clientY - rett.top);
  const fine = () => {
    window.removeEventListener('pointermove', sposta);
    window.removeEventListener('pointerup', fine);
    rilascia?.();
  };
  window.addEventListener('pointermove', sposta);
  window.addEventListener('pointerup', fine);
}
