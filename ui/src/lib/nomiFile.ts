// File names proposed by the save dialogs. A name made of free text (a project's or a bill's
// title) may hold "/" or "\", which would make the dialog propose a path into another folder,
// and control characters, which are not valid in file names everywhere: all become "_".

// eslint-disable-next-line no-control-regex
const VIETATI = /[/\\\u0000-\u001f\u007f]/g;

/** `nome` made safe as a file name, trimmed; `ripiego` when nothing is left. */
export function nomeFileSicuro(nome: string, ripiego: string): string {
  return nome.replace(VIETATI, '_').trim() || ripiego;
}

/** The last component of a path, whichever separator it uses. */
export function nomeFile(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}
