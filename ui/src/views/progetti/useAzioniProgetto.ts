// What the list does to projects. Every action that changes something reloads the list after a
// success; every failure ends in a toast and leaves the list as it was. A cancelled file dialog
// or a declined confirmation does nothing at all.
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { certificatiUnaVolta, testoCertificato } from '../../lib/certificatiEmessi';
import { apriFile, salvaFile } from '../../lib/dialoghiFile';
import { t } from '../../lib/testi';
import type { DocumentoEmesso, NuovoProjectInput, Project } from '../../lib/tipi';
import { ESTENSIONE_BACKUP, nomeFileBackup } from './nomeBackup';

export type ApriProgetto = (progetto: Project, appenaCreato?: boolean) => void;

export interface AzioniProgetto {
  /** Resolves true when the project exists and has been opened. */
  crea: (input: NuovoProjectInput) => Promise<boolean>;
  duplica: (p: Project) => Promise<void>;
  archiviaORipristina: (p: Project) => Promise<void>;
  backup: (p: Project) => Promise<void>;
  importa: () => Promise<void>;
  elimina: (p: Project) => Promise<void>;
  esempio: () => Promise<void>;
}

function filtriBackup() {
  return [{ name: t('home.filtro.nomefile'), extensions: [ESTENSIONE_BACKUP] }];
}

export function useAzioniProgetto(ricarica: () => Promise<void>, onApri: ApriProgetto): AzioniProgetto {
  const toast = useToast();
  const errore = useErroreToast();
  const conferma = useConferma();

  // Runs `azione`, then the success toast and a reload; a failure shows "com.errore".
  async function esegui(azione: () => Promise<unknown>, chiaveFatto: string): Promise<void> {
    try {
      await azione();
    } catch (messaggio) {
      errore(messaggio);
      return;
    }
    toast(t(chiaveFatto), 'success');
    await ricarica();
  }

  return {
    async crea(input) {
      try {
        const nuovo = await UiApi.createProject(input);
        toast(t('home.creato'), 'success');
        onApri(nuovo, true);
        return true;
      } catch (messaggio) {
        toast(t('home.err.salvataggio', String(messaggio)), 'error');
        return false;
      }
    },

    duplica: (p) => esegui(() => UiApi.duplicateProject(p.id), 'home.duplicato'),

    archiviaORipristina: (p) =>
      esegui(
        () => UiApi.setProjectArchived(p.id, !p.archived),
        p.archived ? 'home.ripristinato' : 'home.archiviato',
      ),

    async backup(p) {
      const percorso = await salvaFile({ defaultPath: nomeFileBackup(p.name), filters: filtriBackup() });
      if (!percorso) return;
      await esegui(() => UiApi.exportProjectBackup(p.id, percorso), 'home.backup.fatto');
    },

    async importa() {
      const scelta = await apriFile({ multiple: false, filters: filtriBackup() });
      const percorso = Array.isArray(scelta) ? scelta[0] : scelta;
      if (!percorso) return;
      let importato: Project & { avvisi?: string[] };
      try {
        importato = await UiApi.importProjectBackup(percorso);
      } catch (messaggio) {
        toast(t('home.err.import', String(messaggio)), 'error');
        return;
      }
      const avvisi = importato.avvisi ?? [];
      if (avvisi.length > 0)
        toast(
          t(
            'home.importatoConAvvisi',
            importato.name,
            String(avvisi.length),
            avvisi.slice(0, 3).join('; '),
          ),
        );
      else toast(t('home.importato', importato.name), 'success');
      await ricarica();
    },

    async elimina(p) {
      // The issued payment certificates go with the project's register: the question names them.
      const emessi = certificatiUnaVolta(await UiApi.listDocumentiEmessi(p.id).catch(() => [] as DocumentoEmesso[]));
      const elenco = emessi
        .map((c) => testoCertificato(c.documento.nomeFile, c.documento.createdAt, c.ristampe))
        .join(', ');
      const si = await conferma({
        titolo: t('home.elimina.tit', p.name),
        testo: emessi.length > 0 ? `${t('home.elimina.testo')}\n\n${t('prog.elimina.emessi', elenco)}` : t('home.elimina.testo'),
        etichettaOk: t('home.elimina.ok'),
      });
      if (!si) return;
      await esegui(() => UiApi.deleteProject(p.id, true), 'home.eliminato');
    },

    esempio: () => esegui(() => UiApi.createDemoData(), 'home.esempio.creato'),
  };
}
