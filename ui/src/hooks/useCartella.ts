import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { shell } from '../transport';

export interface VoceCartella {
  name: string;
  dir: boolean;
}

/** The refusal of writing into a folder of the program's own, as a command would give it. */
export interface CartellaProtetta {
  testo: string;
  chiave: string;
  argomenti: string[];
}

export interface Cartella {
  path: string;
  parent: string | null;
  entries: VoceCartella[];
  protetta: CartellaProtetta | null;
}

/**
 * The listing of a folder through the browser front's "list_dir". `vai` lists another folder;
 * on failure the previous listing stays and `errore` holds the message.
 */
export function useCartella(iniziale: string) {
  const cartella = useSignal<Cartella | null>(null);
  const errore = useSignal<string | null>(null);
  const inCorso = useSignal(false);

  async function vai(path: string): Promise<void> {
    inCorso.value = true;
    try {
      const risposta = (await shell('list_dir', { path })) as Cartella;
      cartella.value = {
        path: String(risposta.path),
        parent: typeof risposta.parent === 'string' && risposta.parent !== '' ? risposta.parent : null,
        entries: Array.isArray(risposta.entries) ? risposta.entries : [],
        protetta: risposta.protetta && typeof risposta.protetta.testo === 'string' ? risposta.protetta : null,
      };
      errore.value = null;
    } catch (messaggio) {
      errore.value = String(messaggio);
      // A default folder that no longer exists falls back to the front's own start folder.
      if (!cartella.peek() && path !== '') await vai('');
    } finally {
      inCorso.value = false;
    }
  }

  useEffect(() => {
    void vai(iniziale);
  }, []);

  return { cartella, errore, inCorso, vai };
}
