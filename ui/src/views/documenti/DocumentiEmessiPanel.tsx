// The register of the project's issued documents and the check of a file against it. The list
// is loaded on display and whenever the project changes; a verification shows its answer above
// the list and does not reload it. A cancelled dialog calls nothing.
import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { apriFile } from '../../lib/dialoghiFile';
import type { DocumentoEmesso, EsitoVerifica } from '../../lib/tipi';
import { dataOra, improntaBreve, pesoFile } from './formatiEmessi';

function Esito({ esito }: { esito: EsitoVerifica }) {
  const t = useLingua();
  const ignoto = esito.esito === 'sconosciuto';
  return (
    <div class={`emessi-esito${ignoto ? ' emessi-esito-warn' : ''}`} data-esito={esito.esito}>
      {ignoto ? (
        <>
          <strong>{t('emessi.sconosciuto.tit')}</strong> {t('emessi.sconosciuto.testo')}
          <div class="emessi-impronta">{t('emessi.impronta', esito.sha256)}</div>
        </>
      ) : (
        <>
          <strong>{t(`emessi.${esito.esito}.tit`)}</strong>{' '}
          {t(`emessi.${esito.esito}.testo`, esito.tipo, dataOra(esito.emessoIl), esito.nomeFile)}
        </>
      )}
    </div>
  );
}

export function DocumentiEmessiPanel({ projectId }: { projectId: string }) {
  const t = useLingua();
  const errore = useErroreToast();
  const documenti = useSignal<DocumentoEmesso[]>([]);
  const esito = useSignal<EsitoVerifica | null>(null);

  useEffect(() => {
    let vivo = true;
    documenti.value = [];
    esito.value = null;
    UiApi.listDocumentiEmessi(projectId).then(
      (elenco) => {
        if (vivo) documenti.value = elenco;
      },
      (messaggio) => {
        if (vivo) errore(messaggio);
      },
    );
    return () => {
      vivo = false;
    };
  }, [projectId]);

  async function verifica() {
    try {
      const scelta = await apriFile({ title: t('emessi.scegli'), multiple: false });
      const percorso = Array.isArray(scelta) ? scelta[0] : scelta;
      if (!percorso) return;
      esito.value = await UiApi.verificaDocumento(projectId, percorso);
    } catch (messaggio) {
      errore(messaggio);
    }
  }

  return (
    <div class="emessi">
      <div class="emessi-barra">
        <button type="button" class="btn btn-primary btn-sm" name="verificaDocumento" onClick={verifica}>
          {t('emessi.verifica')}
        </button>
        <span class="nota">{t('emessi.nota')}</span>
      </div>
      {esito.value && <Esito esito={esito.value} />}
      {documenti.value.length === 0 ? (
        <p class="nota emessi-vuoto">{t('emessi.vuoto')}</p>
      ) : (
        <table class="emessi-tabella">
          <thead>
            <tr>
              <th style={{ width: '240px' }}>{t('emessi.col.documento')}</th>
              <th>{t('emessi.col.file')}</th>
              <th style={{ width: '150px' }}>{t('emessi.col.prodotto')}</th>
              <th class="numero" style={{ width: '80px' }}>
                {t('emessi.col.peso')}
              </th>
              <th style={{ width: '210px' }}>{t('emessi.col.impronta')}</th>
            </tr>
          </thead>
          <tbody>
            {documenti.value.map((d) => (
              <tr key={d.id} data-id={d.id}>
                <td>{d.tipo}</td>
                <td class="emessi-file">{d.nomeFile}</td>
                <td>
                  {dataOra(d.createdAt)}
                  {d.dopoCopia && (
                    <span class="nota emessi-dopo-copia" data-dopo-copia>
                      {' '}
                      ({t('elab.emessi.dopoCopia', dataOra(d.dopoCopia))})
                    </span>
                  )}
                </td>
                <td class="numero">{pesoFile(d.byte)}</td>
                <td class="emessi-impronta" title={d.sha256}>
                  {improntaBreve(d.sha256)}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <p class="emessi-piede">{t('emessi.piede')}</p>
    </div>
  );
}
