// A new price list, with its price analyses, from an XPWE file. The dialog chooses its file
// itself; the host (the price-lists view) reloads after `onImported`.
import { useSignal } from '@preact/signals';
import { CampoAnno } from '../../components/CampoAnno';
import { Modal } from '../../components/Modal';
import { useAvanzamentoXpwe } from '../../hooks/useAvanzamentoXpwe';
import { useLingua } from '../../hooks/useLingua';
import { useRifiutoAllaPressione } from '../../hooks/useRifiutoAllaPressione';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { apriFile } from '../../lib/dialoghiFile';
import { UiFormat } from '../../lib/formati';
import { nomeFile } from '../../lib/nomiFile';
import { tPlurale } from '../../lib/testi';
import {
  annoDaNome,
  descrizioneBreve,
  nomeListino,
  type AnteprimaXpwe,
  type EsitoImportPrezzarioXpwe,
} from '../../lib/xpwe';
import { focusUnaVolta } from '../../lib/fuoco';
import { AvvisiXpwe, testoAttesa } from './AvvisiXpwe';
import { testoRifiuto } from '../../lib/errori';

export interface PropsXpwePrezzarioImportDialog {
  onClose: () => void;
  /** Called with the command's answer once the list is stored. */
  onImported: (esito: EsitoImportPrezzarioXpwe) => void;
}

export function XpwePrezzarioImportDialog({ onClose, onImported }: PropsXpwePrezzarioImportDialog) {
  const t = useLingua();
  const toast = useToast();
  const path = useSignal<string | null>(null);
  const anteprima = useSignal<AnteprimaXpwe | null>(null);
  const errore = useSignal<string | null>(null);
  const nome = useSignal('');
  const fonte = useSignal('');
  const anno = useSignal<number | null>(null);
  const rifiuto = useRifiutoAllaPressione();
  const importando = useSignal(false);
  const percento = useAvanzamentoXpwe(path.value);

  const scegli = async () => {
    const scelto = await apriFile({ filters: [{ name: t('xprz.filtro'), extensions: ['xpwe'] }] });
    if (typeof scelto !== 'string') return;
    path.value = scelto;
    anteprima.value = null;
    errore.value = null;
    percento.value = null;
    try {
      const a = await UiApi.importXpwePreview(scelto, true);
      if (path.peek() !== scelto) return;
      anteprima.value = a;
      nome.value = nomeListino(scelto);
      fonte.value = '';
      anno.value = annoDaNome(scelto);
    } catch (e) {
      if (path.peek() === scelto) errore.value = testoRifiuto(e);
    }
  };

  const importa = async () => {
    if (!path.value || rifiuto.rifiutato()) return;
    importando.value = true;
    percento.value = null;
    try {
      const f = fonte.value.trim();
      const esito = await UiApi.importXpwePrezzarioCommit(path.value, {
        nome: nome.value.trim(),
        fonte: f === '' ? null : f,
        anno: anno.value,
        regione: null,
      });
      toast(tPlurale('xprz.fatto', esito.voci) + tPlurale('xprz.fatto.analisi', esito.analisi), 'success');
      onImported(esito);
    } catch (e) {
      errore.value = testoRifiuto(e);
    } finally {
      importando.value = false;
    }
  };

  const a = anteprima.value;
  const pronto = !!path.value && !!a && !errore.value && nome.value.trim() !== '' && !importando.value;
  return (
    <Modal
      titolo={t('xprz.tit')}
      descrizione={t('xprz.desc')}
      onClose={onClose}
      larghezza={760}
      chiusuraBloccata={importando.value}
      class="xpwe-dialog"
    >
      <div class="xpwe-scelta">
        <button type="button" class="btn" name="scegliXpwe" disabled={importando.value} onClick={() => void scegli()}>
          {t('xprz.scegli')}
        </button>
        <span>{path.value ? nomeFile(path.value) : t('xprz.nessunFile')}</span>
      </div>
      {path.value && !a && !errore.value && (
        <p class="xpwe-attesa">{testoAttesa(t('xpwe.lettura'), percento.value)}</p>
      )}
      {errore.value && <p class="xpwe-errore">{t('xpwe.err.lettura', errore.value)}</p>}
      {a && !errore.value && (
        <>
          <div class="xpwe-pillole">
            <span class="pill pill-info">{tPlurale('xprz.voci', a.nRighe)}</span>
            {a.nAnalisi > 0 ? (
              <>
                <span class="pill pill-sage">{tPlurale('xprz.analisi', a.nAnalisi)}</span>
                <span class="pill pill-sage">{tPlurale('xprz.componenti', a.nComponenti)}</span>
              </>
            ) : (
              <span class="pill pill-neutral">{t('xprz.senzaAnalisi')}</span>
            )}
            {a.sorgente && <span class="pill pill-neutral">{t('xpwe.da', a.sorgente)}</span>}
          </div>
          <div class="xpwe-campi">
            <label class="campo">
              <span>{t('xprz.nome')}</span>
              <input
                name="nomeListino"
                value={nome.value}
                onInput={(e) => (nome.value = e.currentTarget.value)}
                ref={focusUnaVolta}
              />
            </label>
            <label class="campo">
              <span>{t('xprz.fonte')}</span>
              <input
                name="fonteListino"
                value={fonte.value}
                placeholder={t('xprz.fonte.ph')}
                onInput={(e) => (fonte.value = e.currentTarget.value)}
              />
            </label>
            <label class="campo xpwe-anno">
              <span>{t('xprz.anno')}</span>
              <CampoAnno name="annoListino" value={anno.value} onChange={(v) => (anno.value = v)} onRifiuto={rifiuto.segna} />
            </label>
          </div>
          <AvvisiXpwe avvisi={a.avvisi} />
          <div class="xpwe-campione" style={{ maxHeight: '220px' }}>
            <table>
              <thead>
                <tr>
                  <th style={{ width: '110px' }}>{t('doc.col.codice')}</th>
                  <th>{t('doc.col.descrizione')}</th>
                  <th style={{ width: '50px' }}>{t('doc.col.um')}</th>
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
                      {v.analisi && (
                        <span class="pill pill-sage xpwe-componenti">
                          {tPlurale('xprz.componenti', v.analisi.componenti.length)}
                        </span>
                      )}
                    </td>
                    <td>{v.um ?? ''}</td>
                    <td class="num">{UiFormat.prezzo(v.prezzo)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <p class="xpwe-nota">{t('xprz.nota')}</p>
        </>
      )}
      <div class="modal-piede">
        <button type="button" class="btn" disabled={importando.value} onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button
          type="button"
          class="btn btn-primary"
          name="importaListino"
          disabled={!pronto}
          {...rifiuto.bottone}
          onClick={() => void importa()}
        >
          {importando.value ? testoAttesa(t('xprz.inCorso'), percento.value) : t('xprz.importa')}
        </button>
      </div>
    </Modal>
  );
}
