// Copies a bill of another project (archived ones included) into the open project.
import { useSignal } from '@preact/signals';
import { Modal } from '../../components/Modal';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import type { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Computo, Project } from '../../lib/tipi';

interface Props {
  projectId: string;
  /** The queue of the project's bills: the copy is made after a load of them still on its way. */
  inOrdine: ReturnType<typeof useInSequenza>;
  onClose: () => void;
  onImportato: (computo: Computo) => void;
}

export function ImportComputoDialog({ projectId, inOrdine, onClose, onImportato }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const progetti = useSignal<Project[]>([]);
  const origine = useSignal('');
  const computi = useSignal<Computo[]>([]);
  const scelto = useSignal('');
  const inCorso = useSignal(false);

  useCaricamento(
    () => UiApi.listProjects(true),
    { applica: (l) => (progetti.value = l.filter((p) => p.id !== projectId)) },
    [projectId],
  );
  useCaricamento(
    () => (origine.value ? UiApi.listComputi(origine.value) : Promise.resolve([])),
    {
      applica: (l) => {
        computi.value = l;
        scelto.value = l[0]?.id ?? '';
      },
    },
    [origine.value],
  );

  const importa = async () => {
    inCorso.value = true;
    try {
      onImportato(await inOrdine(() => UiApi.importComputoInProject(scelto.value, projectId)));
    } catch (e) {
      erroreToast(e);
    } finally {
      inCorso.value = false;
    }
  };

  return (
    <Modal titolo={t('prog.importa.tit')} descrizione={t('prog.importa.desc')} onClose={onClose}>
      <label class="campo">
        <span>{t('prog.importa.progetto')}</span>
        <select name="progetto" value={origine.value} onChange={(e) => (origine.value = e.currentTarget.value)}>
          <option value="">{t('prog.importa.scegli')}</option>
          {progetti.value.map((p) => (
            <option value={p.id}>{p.archived ? `${p.name} · ${t('prog.importa.archiviato')}` : p.name}</option>
          ))}
        </select>
      </label>
      {origine.value && computi.value.length === 0 && <p class="vuoto">{t('prog.importa.nessuno')}</p>}
      {computi.value.length > 0 && (
        <label class="campo">
          <span>{t('prog.importa.computo')}</span>
          <select name="computo" value={scelto.value} onChange={(e) => (scelto.value = e.currentTarget.value)}>
            {computi.value.map((c) => (
              <option value={c.id}>{c.titolo}</option>
            ))}
          </select>
        </label>
      )}
      <p class="nota">{t('prog.importa.nota')}</p>
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button
          type="button"
          class="btn btn-primary"
          disabled={!scelto.value || inCorso.value}
          onClick={importa}
        >
          {t('prog.importa.ok')}
        </button>
      </div>
    </Modal>
  );
}
