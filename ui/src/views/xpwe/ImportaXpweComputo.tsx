// The bill list's "Importa da XPWE" button: the open dialog for the file (xpwe and xml), then
// the import dialog; afterwards the project's bills are reloaded and the new one selected.
// Only projects whose profile allows XPWE show it.
import { useSignal } from '@preact/signals';
import type { ComputiProgetto } from '../../hooks/useComputiProgetto';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { apriFile } from '../../lib/dialoghiFile';
import type { Project } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { XpweImportDialog } from './XpweImportDialog';

interface Props {
  progetto: Project;
  computi: ComputiProgetto;
}

export function ImportaXpweComputo({ progetto, computi }: Props) {
  const t = useLingua();
  const path = useSignal<string | null>(null);
  if (!profiloMostraDocumento(progetto.profilo, 'xpwe')) return null;

  const scegli = async () => {
    const scelto = await apriFile({ filters: [{ name: t('prog.xpwe.filtro'), extensions: ['xpwe', 'xml'] }] });
    if (typeof scelto === 'string') path.value = scelto;
  };

  const importato = async (computoId: string) => {
    path.value = null;
    computi.computi.value = await computi.inOrdine(() => UiApi.listComputi(progetto.id));
    computi.selezionato.value = computoId;
  };

  return (
    <>
      <button type="button" class="btn btn-sm" name="importaXpwe" onClick={() => void scegli()}>
        {t('prog.computi.xpwe')}
      </button>
      {path.value && (
        <XpweImportDialog
          projectId={progetto.id}
          path={path.value}
          onClose={() => (path.value = null)}
          onImported={(id) => void importato(id)}
        />
      )}
    </>
  );
}
