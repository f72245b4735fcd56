// What the bill editor puts on paper: the project's heading, the rows and the totals, without
// split payment. Hidden on screen.
import { useEffect, useState } from 'preact/hooks';
import { useLingua } from '../../hooks/useLingua';
import { conDuePunti } from '../../lib/testi';
import { UiFormat } from '../../lib/formati';
import { round2 } from '../../lib/numeri';
import type { Computo, Project, RigaComputo } from '../../lib/tipi';
import { importoRiga, type Totali } from './calcoli';

interface Props {
  progetto: Project;
  computo: Computo;
  righe: RigaComputo[];
  totali: Totali;
}

/** Rows added to the hidden table at each pause of the page. */
const BLOCCO = 100;

/** Calls `f` when the page is idle (soon, where the web view cannot tell); returns the cancel. */
function inUnaPausa(f: () => void): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const id = window.requestIdleCallback(f, { timeout: 1000 });
    return () => window.cancelIdleCallback(id);
  }
  const id = window.setTimeout(f, 30);
  return () => window.clearTimeout(id);
}

/**
 * The hidden rows of a long bill are built a block at a time while the page has nothing else to
 * do, after the editor is on screen: thousands of them would otherwise delay its first showing.
 * Printing before they are all there builds the rest at once.
 */
function useRigheDaStampare(totale: number): number {
  const [quante, setQuante] = useState(0);
  useEffect(() => {
    if (quante >= totale) return;
    return inUnaPausa(() => setQuante((q) => q + BLOCCO));
  }, [quante, totale]);
  useEffect(() => {
    const tutte = () => setQuante(Infinity);
    window.addEventListener('beforeprint', tutte);
    return () => window.removeEventListener('beforeprint', tutte);
  }, []);
  return quante;
}

export function StampaComputo({ progetto, computo, righe, totali }: Props) {
  const t = useLingua();
  const quante = useRigheDaStampare(righe.length);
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
          {righe.slice(0, quante).map((r) => (
            <tr key={r.id}>
              <td>{r.codice ?? ''}</td>
              <td>{r.descrizione}</td>
              <td>{r.um ?? ''}</td>
              <td class="numero">{r.qty === 0 ? '' : UiFormat.cifra(r.qty, 'quantita')}</td>
              <td class="numero">{UiFormat.prezzo(r.prezzoUnitario)}</td>
              <td class="numero">{UiFormat.eur(importoRiga(r))}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p>
        {conDuePunti(t('computo.tot.imponibile'))} {UiFormat.eur(totali.imponibile)}
      </p>
      <p>
        {conDuePunti(t('computo.iva'))} {UiFormat.eur(totali.totIva)}
      </p>
      <p>
        {conDuePunti(t('computo.tot.totale'))} {UiFormat.eur(round2(totali.imponibile + totali.totIva))}
      </p>
    </div>
  );
}
