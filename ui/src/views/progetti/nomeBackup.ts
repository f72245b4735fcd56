// The file name proposed for a project's backup. A project name is free text: a "/" or "\"
// would make the dialog propose a path into another folder, and control characters are not
// valid in file names everywhere, so both become "_".
export const ESTENSIONE_BACKUP = 'tmelproj';

// eslint-disable-next-line no-control-regex
const VIETATI = /[/\\\u0000-\u001f\u007f]/g;

export function nomeFileBackup(nomeProgetto: string): string {
  const pulito = nomeProgetto.replace(VIETATI, '_').trim();
  return `${pulito || 'progetto'}.${ESTENSIONE_BACKUP}`;
}
