// The single export behind every button of the documents tab: the save dialog in the Documents
// folder with the document's default name and one filter, then the document's command with the
// chosen path. A cancelled dialog ends silently; a success shows the card's toast, a failure
// "com.errore" with the command's message.
import { useCallback } from 'preact/hooks';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useToast } from '../../hooks/useToast';
import { salvaFile } from '../../lib/dialoghiFile';
import { nomeFileSicuro } from '../../lib/nomiFile';
import { invoke } from '../../transport';

export type FormatoDocumento = 'pdf' | 'docx' | 'xlsx' | 'xpwe';

/** The filter name of each format, shown by the save dialog. */
export const FILTRI_FORMATO: Record<FormatoDocumento, string> = {
  pdf: 'PDF',
  docx: 'Word',
  xlsx: 'Excel',
  xpwe: 'XPWE',
};

export interface Esportazione {
  /** The default file name, without extension. */
  nome: string;
  formato: FormatoDocumento;
  /** The export command; it receives `argomenti` and the chosen `outPath`. */
  comando: string;
  argomenti: Record<string, unknown>;
  /** The success toast, already translated. */
  fatto: string;
}

/**
 * Runs one export. Resolves true when the document was written, false when the user cancelled
 * or the command failed (the toast has been shown).
 */
export function useEsportaDocumento(): (e: Esportazione) => Promise<boolean> {
  const toast = useToast();
  const errore = useErroreToast();
  return useCallback(
    async (e: Esportazione) => {
      const percorso = await salvaFile({
        defaultPath: `${nomeFileSicuro(e.nome, 'documento')}.${e.formato}`,
        filters: [{ name: FILTRI_FORMATO[e.formato], extensions: [e.formato] }],
      });
      if (!percorso) return false;
      try {
        await invoke<null>(e.comando, { ...e.argomenti, outPath: percorso });
      } catch (messaggio) {
        errore(messaggio);
        return false;
      }
      toast(e.fatto, 'success');
      return true;
    },
    [toast, errore],
  );
}
