import { richiestaFile } from '../lib/dialoghiFile';
import { FileBrowserModal } from './FileBrowserModal';

/** Draws the page's file chooser while a view waits for one (browser front only). */
export function FileDialogHost() {
  const richiesta = richiestaFile.value;
  return richiesta ? <FileBrowserModal key={richiesta.id} richiesta={richiesta} /> : null;
}
