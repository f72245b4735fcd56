// What the bill editor puts on paper: the project's heading, the rows and the totals, without
// split payment. Hidden on screen.
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import type { Computo, Project, RigaComputo } from '../../lib/tipi';
import { importoRiga, type Totali } from './calcoli';

interface Props {
  progetto: Project;
  computo: Computo;
  righe: RigaComputo[];
  totali: Totali;
}

export function StampaComputo({ progetto, computo, righe, totali }: Props) {
  const t = useLingua();
  return (
    <div id="print-area">
      <h1>{progetto.name}</h1>
      <p>
        {progetto.client || '—'}
        {progetto.location ? ` · ${progetto.location}` : ''}
      </p>
      <h2>{computo.titolo}</h2>
      <table>
        <thead>
          <tr>
            <th>{t('doc.col.codice')}</th>
            <th>{t('doc.col.descrizione')}</th>
            <th>{t('doc.col.um')}</th>
            <th>{t('doc.col.quantita')}</th>
            <th>{t('computo.col.prezzoUnit')}</th>
            <th>{t('doc.col.importo')}</th>
          </tr>
        </thead>
        <tbody>
          {righe.map((r) => (
            <tr key={r.id}>
              <td>{r.codice ?? ''}</td>
              <td>{r.descrizione}</td>
              <td>{r.um ?? ''}</td>
              <td class="numero">{r.qty === 0 ? '' : UiFormat.num(r.qty)}</td>
              <td class="numero">{UiFormat.eur(r.prezzoUnitario)}</td>
              <td class="numero">{UiFormat.eur(importoRiga(r))}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p>
        {t('computo.tot.imponibile')}: {UiFormat.eur(totali.imponibile)}
      </p>
      <p>
        {t('computo.iva')}: {UiFormat.eur(totali.totIva)}
      </p>
      <p>
        {t('computo.tot.totale')}: {UiFormat.eur(totali.imponibile + totali.totIva)}
      </p>
    </div>
  );
}
