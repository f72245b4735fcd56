// The schedule as a table: one line per chapter or row, with its duration field and its bar over
// the periods, and the foot with the amounts per period. A duration is saved when its field is
// left with a value other than the stored one (empty, 0 or less clear it, a word is refused);
// Enter moves on to the next row's field.
import type { JSX } from 'preact';
import { useRef } from 'preact/hooks';
import { NumberInput } from '../../components/NumberInput';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import type { CronoLettura, RigaCronoVista } from '../../lib/tipi';
import { CellaBarre } from './CellaBarre';
import { etichettaPeriodo } from './etichettaPeriodo';
import type { StatoCrono } from './useCrono';

/** The whole percentage nearest to `parte` of `totale`, halves up. */
function percentuale(parte: number, totale: number): number {
  return Math.floor((parte * 100) / totale + 0.5);
}

function TestaScala({ crono }: { crono: CronoLettura }) {
  return (
    <div class="crono-periodi">
      {crono.periodi.map((p, i) => (
        <div key={i} class="crono-periodo">
          <div class="crono-anno">{i === 0 || p.anno !== crono.periodi[i - 1]!.anno ? p.anno : ''}</div>
          <div>{etichettaPeriodo(p)}</div>
        </div>
      ))}
    </div>
  );
}

function RigaPiede({ etichetta, valori, forte }: { etichetta: string; valori: string[]; forte?: boolean }) {
  return (
    <tr class={forte ? 'crono-piede-forte' : ''}>
      <td colSpan={7}>{etichetta}</td>
      <td class="crono-scala-cella">
        <div class="crono-periodi">
          {valori.map((v, i) => (
            <div key={i} class="crono-periodo numero">
              {v}
            </div>
          ))}
        </div>
      </td>
    </tr>
  );
}

export function CronoTabella({ stato }: { stato: StatoCrono }) {
  const t = useLingua();
  const tabella = useRef<HTMLTableElement>(null);
  const crono = stato.crono.value;
  if (!crono) return null;

  const avanti = (e: JSX.TargetedKeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    const campi = [...(tabella.current?.querySelectorAll<HTMLInputElement>('input.crono-durata') ?? [])];
    const dopo = campi[campi.indexOf(e.currentTarget) + 1];
    if (dopo) dopo.focus();
    else e.currentTarget.blur();
  };

  const lascia = (riga: RigaCronoVista, n: number | null) => {
    const durata = n !== null && n > 0 ? n : null;
    if (durata === (riga.durataGg !== null && riga.durataGg > 0 ? riga.durataGg : null)) return;
    void stato.salvaRiga(riga, durata);
  };

  const eur = (centesimi: number) => (centesimi === 0 ? '' : UiFormat.eur(centesimi / 100));

  return (
    <table ref={tabella} class="tabella crono-tabella" data-scala={crono.scala}>
      <colgroup>
        <col style={{ width: '28px' }} />
        <col style={{ width: '46px' }} />
        <col />
        <col style={{ width: '120px' }} />
        <col style={{ width: '62px' }} />
        <col style={{ width: '92px' }} />
        <col style={{ width: '92px' }} />
        <col class="crono-col-scala" />
      </colgroup>
      <thead>
        <tr>
          <th />
          <th>{t('crono.h.n')}</th>
          <th>{t('crono.h.lavorazione')}</th>
          <th class="numero">{t('doc.col.importo')}</th>
          <th class="numero">{t('crono.h.durata')}</th>
          <th>{t('crono.h.inizio')}</th>
          <th>{t('crono.h.fine')}</th>
          <th class="crono-scala-cella">
            <TestaScala crono={crono} />
          </th>
        </tr>
      </thead>
      <tbody>
        {crono.righe.map((r) =>
          r.capitolo ? (
            <tr key={`c${r.numero}`} class="crono-capitolo">
              <td />
              <td>{r.numero}</td>
              <td>
                <strong>{r.descrizione}</strong>
              </td>
              <td class="numero">
                <strong>{UiFormat.eur(r.importo)}</strong>
              </td>
              <td colSpan={3} />
              <CellaBarre crono={crono} riga={r} />
            </tr>
          ) : (
            <tr key={r.id} class={r.oltreTermine ? 'crono-oltre' : ''}>
              <td>
                <input
                  type="checkbox"
                  aria-label={`${r.numero} ${r.descrizione}`}
                  checked={stato.selezionate.value.has(r.id)}
                  onChange={(e) => stato.spunta(r.id, e.currentTarget.checked)}
                />
              </td>
              <td>{r.numero}</td>
              <td>
                {r.codice && <span class="crono-codice">{r.codice} </span>}
                {r.descrizione}
                {r.sicurezza && <span class="pill pill-info crono-pill">{t('crono.sicurezza')}</span>}
              </td>
              <td class="numero">{UiFormat.eur(r.importo)}</td>
              <td class="numero">
                <NumberInput
                  class="crono-durata"
                  aria-label={`${t('crono.h.durata')} ${r.numero}`}
                  decimali={0}
                  consentiVuoto
                  value={r.durataGg}
                  onCommit={(n) => lascia(r, n)}
                  onKeyDown={avanti}
                />
              </td>
              <td>{r.inizio ? UiFormat.date(r.inizio) : ''}</td>
              <td class={r.oltreTermine ? 'crono-fine-oltre' : ''}>{r.fine ? UiFormat.date(r.fine) : ''}</td>
              <CellaBarre crono={crono} riga={r} />
            </tr>
          ),
        )}
      </tbody>
      <tfoot>
        <RigaPiede etichetta={t('crono.importoPeriodo')} valori={crono.perPeriodo.map(eur)} />
        <RigaPiede etichetta={t('crono.progressivo')} valori={crono.progressivi.map(eur)} forte />
        <RigaPiede
          etichetta={t('crono.avanzamento')}
          valori={crono.progressivi.map((c) =>
            c !== 0 && crono.totaleRipartito !== 0 ? `${percentuale(c, crono.totaleRipartito)}%` : '',
          )}
        />
      </tfoot>
    </table>
  );
}
