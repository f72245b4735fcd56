// A new bill of the open project from an XPWE file: the file's summary first, then the import.
// The host (the project's bill list) chooses the file, and after `onImported` reloads its list
// and selects the new bill.
import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { Modal } from '../../components/Modal';
import { useAvanzamentoXpwe } from '../../hooks/useAvanzamentoXpwe';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { tPlurale } from '../../lib/testi';
import { nomeFile } from '../../lib/nomiFile';
import { descrizioneBreve, type AnteprimaXpwe } from '../../lib/xpwe';
import { focusUnaVolta } from '../../lib/fuoco';
import { AvvisiXpwe, testoAttesa } from './AvvisiXpwe';
import { testoRifiuto } from '../../lib/errori';

export interface PropsXpweImportDialog {
  projectId: string;
  /** The chosen file (absolute path). */
  path: string;
  onClose: () => void;
  /** Called with the new bill's id once it is stored. */
  onImported: (computoId: string) => void;
}

export function XpweImportDialog({ projectId, path, onClose, onImported }: PropsXpweImportDialog) {
  const t = useLingua();
  const toast = useToast();
  const anteprima = useSignal<AnteprimaXpwe | null>(null);
  const errore = useSignal<string | null>(null);
  const titolo = useSignal('');
  const importando = useSignal(false);
  const percento = useAvanzamentoXpwe(path);

  useEffect(() => {
    let vivo = true;
    UiApi.importXpwePreview(path).then(
      (a) => {
        if (!vivo) return;
        anteprima.value = a;
        titolo.value = a.titolo;
        percento.value = null;
      },
      (e) => {
        if (vivo) errore.value = testoRifiuto(e);
      },
    );
    return () => {
      vivo = false;
    };
  }, [path]);

  const crea = async () => {
    importando.value = true;
    percento.value = null;
    try {
      const esito = await UiApi.importXpweCommit(projectId, path, titolo.value);
      toast(tPlurale('xpwe.importato', esito.righe) + tPlurale('xpwe.importato.misure', esito.misure), 'success');
      onImported(esito.computoId);
    } catch (e) {
      errore.value = testoRifiuto(e);
    } finally {
      importando.value = false;
    }
  };

  const a = anteprima.value;
  return (
    <Modal
      titolo={t('prog.computi.xpwe')}
      descrizione={t('xpwe.file', nomeFile(path))}
      onClose={onClose}
      larghezza={760}
      chiusuraBloccata={importando.value}
      class="xpwe-dialog"
    >
      {!a && !errore.value && <p class="xpwe-attesa">{testoAttesa(t('xpwe.lettura'), percento.value)}</p>}
      {errore.value && <p class="xpwe-errore">{t('xpwe.err.lettura', errore.value)}</p>}
      {a && (
        <>
          <label class="campo">
            <span>{t('xpwe.titoloComputo')}</span>
            <input
              name="titoloComputo"
              value={titolo.value}
              placeholder={t('xpwe.titoloComputo.ph')}
              onInput={(e) => (titolo.value = e.currentTarget.value)}
              ref={focusUnaVolta}
            />
          </label>
          <div class="xpwe-pillole">
            <span class="pill pill-info">{tPlurale('computo.conteggio.voci', a.nRighe)}</span>
            <span class="pill pill-info">{tPlurale('xpwe.misure', a.nMisure)}</span>
            <span class="pill pill-sage">{UiFormat.eur(a.importo)}</span>
            {a.capitoli.length > 0 && (
              <span class="pill pill-neutral">{tPlurale('computo.conteggio.capitoli', a.capitoli.length)}</span>
            )}
            {a.sorgente && <span class="pill pill-neutral">{t('xpwe.da', a.sorgente)}</span>}
            <span class="pill pill-neutral">{a.tipoDocumento}</span>
          </div>
          {(a.oggetto || a.committente || a.comune) && (
            <div class="xpwe-generali">
              <p>{[a.oggetto, a.committente, a.comune].filter(Boolean).join(' · ')}</p>
              <p>{t('xpwe.notaAnagrafica')}</p>
            </div>
          )}
          <AvvisiXpwe avvisi={a.avvisi} />
          <div class="xpwe-campione" style={{ maxHeight: '260px' }}>
            <table>
              <thead>
                <tr>
                  <th style={{ width: '110px' }}>{t('doc.col.codice')}</th>
                  <th>{t('doc.col.descrizione')}</th>
                  <th style={{ width: '50px' }}>{t('doc.col.um')}</th>
                  <th style={{ width: '90px' }} class="num">
                    {t('xpwe.col.quantita')}
                  </th>
                  <th style={{ width: '90px' }} class="num">
                    {t('doc.col.prezzo')}
                  </th>
                </tr>
              </thead>
              <tbody>
                {a.campione.map((v, i) => (
                  <tr key={i}>
                    <td class="xpwe-codice">{v.codice ?? '—'}</td>
                    <td>
                      {descrizioneBreve(v.descrizione)}
                      {v.capitolo && <span class="xpwe-capitolo">{` · ${v.capitolo}`}</span>}
                    </td>
                    <td>{v.um ?? ''}</td>
                    <td class="num">{UiFormat.num(v.quantita, 3)}</td>
                    <td class="num">{UiFormat.prezzo(v.prezzo)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          {a.nRighe > a.campione.length && (
            <p class="xpwe-altre">{tPlurale('xpwe.altre', a.nRighe - a.campione.length)}</p>
          )}
        </>
      )}
      <div class="modal-piede">
        <button type="button" class="btn" disabled={importando.value} onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button
          type="button"
          class="btn btn-primary"
          name="creaComputo"
          disabled={!a || !!errore.value || importando.value}
          onClick={() => void crea()}
        >
          {importando.value ? testoAttesa(t('xpwe.inCorso'), percento.value) : t('xpwe.crea')}
        </button>
      </div>
    </Modal>
  );
}
