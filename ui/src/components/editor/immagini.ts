// Pictures placed in a rich text: redrawn to a bounded size before they enter the text, so a
// camera photo does not weigh tens of megabytes in every save. PNG stays PNG (it may carry
// transparency or line drawings); everything else becomes JPEG.
import { misuraEntro } from '../immagini/usaImmagine';

/** The largest side, in pixels, of a picture put into a rich text. */
export const LATO_MASSIMO = 1600;
const QUALITA_JPEG = 0.85;

function leggiDataUrl(file: Blob): Promise<string> {
  return new Promise((risolvi, rifiuta) => {
    const lettore = new FileReader();
    lettore.onload = () => risolvi(String(lettore.result));
    lettore.onerror = () => rifiuta(lettore.error);
    lettore.readAsDataURL(file);
  });
}

function caricaImmagine(dataUrl: string): Promise<HTMLImageElement> {
  return new Promise((risolvi, rifiuta) => {
    const img = new Image();
    img.onload = () => risolvi(img);
    img.onerror = () => rifiuta(new Error('immagine non leggibile'));
    img.src = dataUrl;
  });
}

async function ridisegna(dataUrl: string, lato: number): Promise<string> {
  const img = await caricaImmagine(dataUrl);
  const misura = misuraEntro(img.naturalWidth, img.naturalHeight, lato, lato);
  const tela = document.createElement('canvas');
  tela.width = misura.larghezza;
  tela.height = misura.altezza;
  const ctx = tela.getContext('2d');
  if (!ctx) throw new Error('tela non disponibile');
  const png = dataUrl.startsWith('data:image/png');
  if (!png) {
    // JPEG has no transparency: transparent pixels would turn black.
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, tela.width, tela.height);
  }
  ctx.drawImage(img, 0, 0, tela.width, tela.height);
  const out = png ? tela.toDataURL('image/png') : tela.toDataURL('image/jpeg', QUALITA_JPEG);
  if (!out.startsWith('data:image/')) throw new Error('codifica non riuscita');
  return out;
}

/**
 * The picture of `file` as a data URL, redrawn within `lato` pixels a side; when it cannot be
 * decoded or encoded, the file's data URL as read.
 */
export async function immagineDaFile(file: Blob, lato = LATO_MASSIMO): Promise<string> {
  const letta = await leggiDataUrl(file);
  try {
    return await ridisegna(letta, lato);
  } catch {
    return letta;
  }
}

/** What the editor needs on a picture only while editing: never stored (the allow-list drops it). */
export function preparaPerModifica(img: HTMLImageElement): void {
  img.draggable = false;
}

/** A picture element for a rich text: `larghezza` of the text's width, a centred block. */
export function elementoImmagine(dataUrl: string, larghezza: string): HTMLImageElement {
  const img = document.createElement('img');
  img.src = dataUrl;
  img.style.width = larghezza;
  img.style.display = 'block';
  img.style.margin = '8px auto';
  preparaPerModifica(img);
  return img;
}

/** The narrowest and widest a picture may be set, in percent of the text's width. */
export const LARGHEZZA_MINIMA = 10;
export const LARGHEZZA_MASSIMA = 100;

/** Sets a picture's width to `percento` of the text's width (a whole number within the range), height following. */
export function impostaLarghezza(img: HTMLElement, percento: number): void {
  const n = Math.round(Math.min(LARGHEZZA_MASSIMA, Math.max(LARGHEZZA_MINIMA, percento)));
  if (img.style.width === `${n}%` && img.style.height === 'auto') return;
  img.style.width = `${n}%`;
  img.style.height = 'auto';
}
