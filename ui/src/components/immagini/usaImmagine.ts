// The picture a dialog works on, loaded from its data URL, and the size it is shown at: scaled
// to fit the given bounds, never enlarged, rounded to whole pixels.
import { useEffect, useState } from 'preact/hooks';

export interface ImmagineCaricata {
  img: HTMLImageElement;
  larghezza: number;
  altezza: number;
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
      const scala = Math.min(1, larghezza / img.naturalWidth, altezza / img.naturalHeight);
      setCaricata({
        img,
        larghezza: Math.max(1, Math.round(img.naturalWidth * scala)),
        altezza: Math.max(1, Math.round(img.naturalHeight * scala)),
      });
    };
    img.src = dataUrl;
    return () => {
      vivo = false;
    };
  }, [dataUrl]);
  return caricata;
}

/** Follows the pointer from a press until it is released, with positions relative to `area`. */
export function trascina(
  evento: PointerEvent,
  area: HTMLElement,
  muovi: (x: number, y: number) => void,
): void {
  evento.preventDefault();
  evento.stopPropagation();
  const rett = area.getBoundingClientRect();
  const sposta = (e: PointerEvent) => muovi(e.clientX - rett.left, e.clientY - rett.top);
  const fine = () => {
    window.removeEventListener('pointermove', sposta);
    window.removeEventListener('pointerup', fine);
  };
  window.addEventListener('pointermove', sposta);
  window.addEventListener('pointerup', fine);
}
