// The saves the page holds back for a while (a timer after the last key, an editor waiting for a
// pause), in one place, so that whoever ends the page can have them all sent at once: the window
// asks for it before it closes and waits for the answers, a browser tab does it as it goes away.
//
// (1) Every autosave registers a `Svuota`: it sends at once what it holds back, if anything, and
//     returns the save's promise (or nothing when there was nothing to send).
// (2) `salvaTuttoOra` first takes the focus from the field in use, so that a field saved when it is
//     left is saved too, then empties every registered save, and settles when all of them and every
//     command already on its way have been answered. It never rejects: a failed save has shown its
//     own message.
import { comandiInCorso } from '../transport';

export type Svuota = () => Promise<unknown> | void;

const registrati = new Set<Svuota>();

/** Registers `svuota` until the returned function is called. */
export function registraSalvataggio(svuota: Svuota): () => void {
  registrati.add(svuota);
  return () => {
    registrati.delete(svuota);
  };
}

/** Sends every save held back and every save made on leaving a field; settles when all are answered. */
export async function salvaTuttoOra(): Promise<void> {
  const attivo = document.activeElement;
  if (attivo instanceof HTMLElement && attivo !== document.body) attivo.blur();
  const attese: Promise<unknown>[] = [];
  for (const svuota of [...registrati]) {
    try {
      attese.push(Promise.resolve(svuota()));
    } catch {
      // one save that cannot start keeps none of the others back
    }
  }
  // A field's leave handler may send its save only after a step of its own.
  await new Promise((r) => setTimeout(r, 0));
  await Promise.allSettled([...attese, comandiInCorso()]);
}

declare global {
  interface Window {
    __tarvomelinSalvaTutto?: () => Promise<void>;
  }
}

// The desktop window calls this before it closes; a tab going away sends what it can.
window.__tarvomelinSalvaTutto = salvaTuttoOra;
window.addEventListener('pagehide', () => void salvaTuttoOra());
