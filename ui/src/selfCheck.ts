// The desktop window's start-up check: proves that the module ran, that a dictionary chunk loads
// through the window's own scheme, that the page's content-security policy is enforced, that
// commands round-trip through the bridge, and that local storage survives a restart. The result
// goes to `window.__tarvomelinStatus`; a test hook of the window reads it once `unknownCommand`
// is set, so that field is always set last and always to a string.
import { loadDictionary } from './i18n';
import { invoke, shell } from './transport';

export interface SelfCheckStatus {
  module: true;
  version: string | null;
  lingua: string | null;
  cspBlocked: boolean;
  storage: string | null;
  unknownCommand?: string;
}

declare global {
  interface Window {
    __tarvomelinStatus?: SelfCheckStatus;
  }
}

const STORAGE_KEY = 'tarvomelin.smoke';

// True when the policy refuses code built from a string, as it must without 'unsafe-eval'.
function evalIsBlocked(): boolean {
  try {
    new Function('return 1')();
    return false;
  } catch {
    return true;
  }
}

export async function runSelfCheck(): Promise<void> {
  const storage = localStorage.getItem(STORAGE_KEY);
  const status: SelfCheckStatus = {
    module: true,
    version: null,
    lingua: null,
    cspBlocked: evalIsBlocked(),
    storage,
  };
  window.__tarvomelinStatus = status;
  localStorage.setItem(STORAGE_KEY, 'presente');

  status.version = await shell('version').then(
    (v) => String(v),
    () => null,
  );
  status.lingua = (await loadDictionary('en'))?.['$nome'] ?? null;
  status.unknownCommand = await invoke('comando_inesistente').then(
    (v) => `risposta inattesa: ${JSON.stringify(v)}`,
    (message: unknown) => String(message),
  );
}
