// Services of the window or browser that shows the page (not commands of the program).
import { isDesktop, shell } from '../transport';

/** The program's version text. */
export async function versioneProgramma(): Promise<string> {
  return String(await shell('version'));
}

/**
 * Opens `url` in the system browser. The browser front cannot do that itself and says so; the
 * page then opens a new tab, without giving it a handle back to this page.
 */
export async function apriIndirizzo(url: string): Promise<void> {
  const risposta = await shell('open_url', { url });
  if (!isDesktop() && typeof risposta === 'object' && risposta !== null && 'browser' in risposta) {
    window.open(url, '_blank', 'noopener,noreferrer');
  }
}

/** True only in a program started for tests. */
export async function agganciProvaAttivi(): Promise<boolean> {
  return shell('test_hooks').then(
    (v) => v === true,
    () => false,
  );
}
