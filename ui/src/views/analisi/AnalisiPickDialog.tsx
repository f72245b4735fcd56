// The bill editor's choice of an analysis: every analysis by name; the one chosen becomes a new
// row of the open bill at its analysed price, with the project's VAT rate and the editor's
// active chapter.
// (1) The dialog shows only once the list has arrived; a failed list closes it with the error.
// (2) A row that the program made stays the editor's even when setting its VAT and chapter fails,
//     so the bill on screen never lacks a row that the bill on disk holds.
import { useSignal } from '@preact/signals';
import { Modal } from '../../components/Modal';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import type { Analisi, RigaComputo } from '../../lib/tipi';
import { inputDi } from '../computo/calcoli';
import type { PropsAnalisiPickDialog } from '../computo/inserimenti';
import './analisi.css';

export type { PropsAnalisiPickDialog };

export function AnalisiPickDialog({ computoId, ivaDefault, capitoloAttivo, onInserita, onClose }: PropsAnalisiPickDialog) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const elenco = useSignal<Analisi[] | null>(null);
  const inCorso = useSignal(false);

  useCaricamento(() => UiApi.listAnalisi(), {
    applica: (l) => (elenco.value = Array.isArray(l) ? l : []),
    errore: (messaggio) => {
      erroreToast(messaggio);
      onClose();
    },
  });

  async function scegli(a: Analisi) {
    if (inCorso.value) return;
    inCorso.value = true;
    let creata: RigaComputo | null = null;
    try {
      creata = await UiApi.createRigaFromAnalisi(computoId, a.id);
      const riga: RigaComputo = { ...creata, iva: ivaDefault, capitolo: capitoloAttivo ?? creata.capitolo };
      onInserita(await UiApi.updateRiga(riga.id, inputDi(riga)));
      onClose();
      toast(t('computo.analisi.inserita', a.nome), 'success');
    } catch (e) {
      if (creata) onInserita(creata);
      erroreToast(e);
    } finally {
      inCorso.value = false;
    }
  }

  if (elenco.value === null) return null;
  return (
    <Modal titolo={t('computo.analisi.tit')} descrizione={t('computo.analisi.desc')} onClose={onClose} larghezza={560}>
      {elenco.value.length === 0 ? (
        <p class="nota">{t('computo.analisi.vuoto')}</p>
      ) : (
        <ul class="ana-scegli">
          {elenco.value.map((a) => (
            <li key={a.id} data-analisi={a.id} onClick={() => void scegli(a)}>
              <span class="ana-scegli-nome">{a.nome}</span>
              {a.um && <span class="ana-scegli-um">{a.um}</span>}
              <button
                type="button"
                class="btn btn-sm"
                disabled={inCorso.value}
                onClick={(e) => {
                  e.stopPropagation();
                  void scegli(a);
                }}
              >
                {t('computo.analisi.inserisci')}
              </button>
            </li>
          ))}
        </ul>
      )}
    </Modal>
  );
}
