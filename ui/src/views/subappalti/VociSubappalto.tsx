// Every row of the project's bills with the percentage entrusted to the selected subcontract.
// A quota saves when committed; 0 or empty removes it. After a save the field shows the stored
// quota, so a value above 100 reads 100, as the summary counts it.
import { NumberInput } from '../../components/NumberInput';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { round2 } from '../../lib/numeri';
import { importoRiga } from '../computo/calcoli';
import type { StatoSubappalti } from './useSubappalti';

interface Props {
  subappaltoId: string;
  stato: StatoSubappalti;
}

export function VociSubappalto({ subappaltoId, stato: { righe, quote, selezionato, ricaricaQuadro } }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();

  const imposta = async (rigaId: string, valore: number | null) => {
    const quota = valore !== null && valore > 0 ? valore : null;
    const mappa = new Map(quote.value);
    if (quota === null) mappa.delete(rigaId);
    else mappa.set(rigaId, quota);
    quote.value = mappa;
    try {
      await UiApi.setVoceSubappalto(subappaltoId, rigaId, quota);
    } catch (e) {
      erroreToast(e);
      return;
    }
    try {
      const salvate = await UiApi.vociDiSubappalto(subappaltoId);
      // A reply that arrives after another subcontract was chosen is not that one's map.
      if (selezionato.value === subappaltoId) quote.value = new Map(salvate);
    } catch (e) {
      erroreToast(e);
    }
    await ricaricaQuadro();
  };

  return (
    <table class="tabella-righe sub-voci">
      <thead>
        <tr>
          <th>{t('doc.col.codice')}</th>
          <th>{t('doc.col.descrizione')}</th>
          <th class="numero">{t('doc.col.importo')}</th>
          <th class="numero">{t('sub.col.quota')}</th>
        </tr>
      </thead>
      <tbody>
        {righe.value.length === 0 && (
          <tr>
            <td colSpan={4} class="vuoto">
              {t('sub.nessunaVoce')}
            </td>
          </tr>
        )}
        {righe.value.map((r) => (
          <tr key={r.id} data-riga={r.id}>
            <td>{r.codice ?? ''}</td>
            <td>
              {r.descrizione}
              {r.sicurezza && <span class="sub-badge"> {t('crono.sicurezza')}</span>}
            </td>
            <td class="numero">{UiFormat.eur(round2(importoRiga(r)))}</td>
            <td class="numero">
              <NumberInput
                aria-label={t('sub.col.quota')}
                decimali={0}
                minimo={0}
                massimo={100}
                consentiVuoto
                value={quote.value.get(r.id) ?? null}
                onCommit={(v) => void imposta(r.id, v)}
              />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
