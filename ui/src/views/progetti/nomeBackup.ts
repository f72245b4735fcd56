// The file name proposed for a project's backup.
import { nomeFileSicuro } from '../../lib/nomiFile';

export const ESTENSIONE_BACKUP = 'tmelproj';

export function nomeFileBackup(nomeProgetto: string): string {
  return `${nomeFileSicuro(nomeProgetto, 'progetto')}.${ESTENSIONE_BACKUP}`;
}
