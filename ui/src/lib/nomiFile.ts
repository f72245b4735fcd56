// File names proposed by the save dialogs and joined to a chosen folder. A name made of free
// text (a project's or a bill's title) may hold "/" or "\", which would make the dialog propose a
// path into another folder, and control characters, which are not valid in file names
// everywhere: all become "_". A name is also kept within 200 bytes of UTF-8, cut between two
// characters: the file system refuses names above 255 bytes, and the extension and a sequence
// number still have to fit. A name never starts with ".": "..", "." or "../../x" would name a
// hidden file or a folder, so the dots, separators and blanks a title starts with are dropped.

// eslint-disable-next-line no-control-regex
const VIETATI = /[/\\\u0000-\u001f\u007f]/g;

const OTTETTI_MASSIMI = 200;

/** What a title may start with that would make its file hidden or climb folders. */
const INIZIO_PERCORSO = /^[ ./\\]+/;
const INIZIO_NASCOSTO = /^[\s.]+/;

/** The bytes of `c` (one code point, or a lone surrogate) in UTF-8. */
function ottettiUtf8(c: string): number {
  const n = c.codePointAt(0)!;
  return n < 0x80 ? 1 : n < 0x800 ? 2 : n < 0x10000 ? 3 : 4;
}

/** The longest start of `testo` that takes at most `massimo` bytes of UTF-8, whole characters only. */
function tagliaUtf8(testo: string, massimo: number): string {
  let ottetti = 0;
  let fine = 0;
  for (const c of testo) {
    ottetti += ottettiUtf8(c);
    if (ottetti > massimo) break;
    fine += c.length;
  }
  return testo.slice(0, fine);
}

/** `nome` made safe as a file name, trimmed and within 200 bytes; `ripiego` when nothing is left. */
export function nomeFileSicuro(nome: string, ripiego: string): string {
  const pulito = nome.replace(INIZIO_PERCORSO, '').replace(VIETATI, '_').trim().replace(INIZIO_NASCOSTO, '');
  return tagliaUtf8(pulito, OTTETTI_MASSIMI).trimEnd() || ripiego;
}

/** The path of the file `nome` in the folder `cartella`. */
export function unisciPercorso(cartella: string, nome: string): string {
  return cartella.endsWith('/') ? `${cartella}${nome}` : `${cartella}/${nome}`;
}

/** The last component of a path, whichever separator it uses. */
export function nomeFile(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}
