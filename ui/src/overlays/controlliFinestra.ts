// Window controls, loaded only when the user refuses the terms: closes the window, or rejects
// when the window cannot be closed (a browser tab the page did not open itself).
import { isDesktop, shell } from '../transport';

export async function chiudiFinestra(): Promise<void> {
  await shell('close_window');
  if (isDesktop()) return;
  window.close();
  if (!window.closed) throw 'la finestra non si può chiudere da qui';
}
