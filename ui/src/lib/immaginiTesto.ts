// The pictures of a rich text travel as data URLs in the editor and as references
// "tmel-img://<name>" in the stored HTML. The HTML is parsed in an inert document (DOMParser):
// while it is converted no picture loads and no script runs. A picture that cannot be stored or
// read keeps its previous value; these routines never fail.
import { UiApi } from './api';

export const SCHEMA_IMMAGINE = 'tmel-img://';

/** The attributes of an `img` that may hold a picture. */
const ATTRIBUTI_IMMAGINE = ['src', 'data-orig', 'data-annot-base'] as const;

/** What the picture dialogs add to an `img` beside its source. */
const ATTRIBUTI_DIALOGHI = ['data-orig', 'data-annot-base', 'data-annot'] as const;

function documentoInerte(html: string): Document {
  return new DOMParser().parseFromString(html, 'text/html');
}

/** Replaces, in every `img` under `radice`, each picture attribute that `cambia` converts. */
async function convertiAttributi(
  radice: ParentNode,
  attributi: readonly string[],
  cambia: (valore: string) => Promise<string | null>,
): Promise<void> {
  const lavori: Promise<void>[] = [];
  for (const img of Array.from(radice.querySelectorAll('img'))) {
    for (const nome of attributi) {
      const valore = img.getAttribute(nome);
      if (valore === null) continue;
      lavori.push(
        cambia(valore).then(
          (nuovo) => {
            if (nuovo !== null) img.setAttribute(nome, nuovo);
          },
          () => undefined,
        ),
      );
    }
  }
  await Promise.all(lavori);
}

async function daRiferimento(valore: string): Promise<string | null> {
  if (!valore.startsWith(SCHEMA_IMMAGINE)) return null;
  return UiApi.readImage(valore.slice(SCHEMA_IMMAGINE.length));
}

/** Before a rich text is saved: every pasted picture (a data URL) becomes a reference. */
export async function storeInlineImages(html: string): Promise<string> {
  if (!html.includes('data:image')) return html;
  const doc = documentoInerte(html);
  await convertiAttributi(doc.body, ATTRIBUTI_IMMAGINE, async (valore) =>
    valore.startsWith('data:image') ? SCHEMA_IMMAGINE + (await UiApi.saveImage(valore)) : null,
  );
  return doc.body.innerHTML;
}

/** When a stored rich text is put into an editor: every reference under `elemento` becomes its picture. */
export async function showStoredImages(elemento: ParentNode): Promise<void> {
  await convertiAttributi(elemento, ATTRIBUTI_IMMAGINE, daRiferimento);
}

/** Before a rich text becomes a document's blocks: the pictures' data, without the dialogs' attributes. */
export async function imagesForExport(html: string): Promise<string> {
  if (!html.includes(SCHEMA_IMMAGINE)) return html;
  const doc = documentoInerte(html);
  for (const img of Array.from(doc.body.querySelectorAll('img')))
    for (const nome of ATTRIBUTI_DIALOGHI) img.removeAttribute(nome);
  await convertiAttributi(doc.body, ['src'], daRiferimento);
  return doc.body.innerHTML;
}
