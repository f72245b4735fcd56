// File choosers. The desktop window asks its native dialogs; a browser cannot hand the page a
// path on disk, so there the page draws its own small file browser over the program's folder
// listing ("list_dir") and answers absolute paths, exactly as the native dialogs do.
// (1) One chooser at a time: a second request while one is open cancels the first (null).
// (2) Cancelling always answers null, never rejects.
import { signal } from '@preact/signals';
import { isDesktop, Rifiuto, shell } from '../transport';
import { testoRifiuto } from './errori';

export interface FiltroFile {
  name: string;
  extensions: string[];
}

export interface OpzioniApri {
  title?: string;
  filters?: FiltroFile[];
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
}

export interface OpzioniSalva {
  title?: string;
  filters?: FiltroFile[];
  defaultPath?: string;
}

export type RichiestaFile = { id: number; rispondi: (scelta: string[] | null) => void } & (
  | { modo: 'apri'; opzioni: OpzioniApri }
  | { modo: 'salva'; opzioni: OpzioniSalva }
);

let prossimoId = 1;

/** The chooser the page is showing, if any (drawn by `FileDialogHost`). */
export const richiestaFile = signal<RichiestaFile | null>(null);

function chiediAllaPagina(modo: 'apri' | 'salva', opzioni: OpzioniApri): Promise<string[] | null> {
  richiestaFile.value?.rispondi(null);
  return new Promise((resolve) => {
    const richiesta: RichiestaFile = {
      id: prossimoId++,
      modo,
      opzioni,
      rispondi: (scelta) => {
        if (richiestaFile.peek() === richiesta) richiestaFile.value = null;
        resolve(scelta);
      },
    };
    richiestaFile.value = richiesta;
  });
}

function comePercorsi(valore: unknown): string[] | null {
  if (typeof valore === 'string') return [valore];
  if (Array.isArray(valore)) return valore.filter((v): v is string => typeof v === 'string');
  return null;
}

/**
 * Asks for a file (or folder) to open. Resolves with its path, with a list of paths when
 * `multiple` is set, or null when the user cancels.
 */
export async function apriFile(opzioni: OpzioniApri = {}): Promise<string | string[] | null> {
  const scelta = isDesktop()
    ? comePercorsi(await shell('open_dialog', opzioni))
    : await chiediAllaPagina('apri', opzioni);
  if (!scelta || scelta.length === 0) return null;
  return opzioni.multiple ? scelta : scelta[0]!;
}

const CHIAVI_CARTELLA_PROTETTA = new Set(['file.err.cartellaDati', 'file.err.cartellaCopie']);

function nomeDi(percorso: string | undefined): string | undefined {
  if (!percorso) return percorso;
  return percorso.slice(percorso.lastIndexOf('/') + 1);
}

/**
 * Asks where to save a file. Resolves with the chosen path, or null when the user cancels. A file
 * chosen in the program's own folders is refused: the window says why and asks again, from the
 * Documents folder, with the same name (the page's own chooser saves nothing there).
 */
export async function salvaFile(opzioni: OpzioniSalva = {}): Promise<string | null> {
  if (!isDesktop()) return (await chiediAllaPagina('salva', opzioni))?.[0] ?? null;
  let domanda = opzioni;
  for (;;) {
    try {
      return comePercorsi(await shell('save_dialog', domanda))?.[0] ?? null;
    } catch (e) {
      if (!(e instanceof Rifiuto) || !CHIAVI_CARTELLA_PROTETTA.has(e.chiave)) throw e;
      await shell('message', { title: 'Tarvomelin', message: testoRifiuto(e), kind: 'error' });
      domanda = { ...opzioni, defaultPath: nomeDi(opzioni.defaultPath) };
    }
  }
}
