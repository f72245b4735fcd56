// The comparison of two bills of the project: the two selectors, the "only differences" filter,
// the totals, the check of the variation against the thresholds of the public-works code and the
// table of the items. Everything is worked out here from the rows and acts the backend lists.
import { useSignal } from '@preact/signals';
import { useMemo, useRef } from 'preact/hooks';
import { Avviso } from '../../components/Avviso';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useFinestra } from '../../hooks/useFinestra';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { Computo, RigaComputo } from '../../lib/tipi';
import {
  confrontaComputi,
  importoAttiBase,
  type RigaRaffronto,
  totaliRaffronto,
  verificaQuinto,
} from './raffrontoVoci';
import { tPlurale } from '../../lib/testi';

const MENO = '\u2212';

function segno(x: number): string {
  return x >= 0 ? '+' : MENO;
}

/** The side of the bills: rows of the chosen bill, kept when a later list fails. */
function useRigheDi(computoId: string | null) {
  const righe = useSignal<RigaComputo[]>([]);
  useCaricamento(
    () => (computoId ? UiApi.listRighe(computoId) : Promise.resolve([])),
    { applica: (r) => (righe.value = r), errore: false },
    [computoId],
  );
  return righe.value;
}

interface Props {
  projectId: string;
  computi: ReadonlyArray<Computo>;
  computoA: string | null;
  computoB: string | null;
  scegliA: (id: string) => void;
  scegliB: (id: string) => void;
}

export function RaffrontoComputi({ projectId, computi, computoA, computoB, scegliA, scegliB }: Props) {
  const t = useLingua();
  const soloDiff = useSignal(true);
  const attiImporto = useSignal(0);
  useCaricamento(
    () => UiApi.listDlAtti(projectId),
    { applica: (atti) => (attiImporto.value = importoAttiBase(atti)), errore: () => (attiImporto.value = 0) },
    [projectId],
  );
  const righeA = useRigheDi(computoA);
  const righeB = useRigheDi(computoB);

  // Recomputed only when a side's rows change, not at every render of the view.
  const righe = useMemo(() => confrontaComputi(righeA, righeB), [righeA, righeB]);
  const tot = useMemo(() => totaliRaffronto(righe), [righe]);
  const quinto = verificaQuinto(tot.totA, attiImporto.value, tot.delta);
  const visibili = soloDiff.value ? righe.filter((r) => r.stato !== 'invariata') : righe;
  const titoloDi = (id: string | null) => computi.find((c) => c.id === id)?.titolo ?? '—';
  const tabella = useRef<HTMLTableElement>(null);
  const pct = quinto ? `${segno(quinto.pct)}${UiFormat.num(Math.abs(quinto.pct), 2)}` : '';

  const selettore = (nome: string, etichetta: string, valore: string | null, scegli: (id: string) => void) => (
    <label class="campo-inline">
      <span>{etichetta}</span>
      <select name={nome} value={valore ?? ''} onChange={(e) => scegli((e.target as HTMLSelectElement).value)}>
        {computi.map((c) => (
          <option key={c.id} value={c.id}>
            {c.titolo}
          </option>
        ))}
      </select>
    </label>
  );

  return (
    <div class="raffronto-computi">
      <div class="barra-strumenti raffronto-barra">
        {selettore('computoA', t('raff.a'), computoA, scegliA)}
        <span class="nota">vs</span>
        {selettore('computoB', t('raff.b'), computoB, scegliB)}
        <label class="raffronto-filtro">
          <input
            type="checkbox"
            name="soloDiff"
            checked={soloDiff.value}
            onChange={(e) => (soloDiff.value = (e.target as HTMLInputElement).checked)}
          />
          {t('raff.soloDiff')}
        </label>
      </div>

      <section class="card raffronto-totali">
        <div class="raffronto-tot" data-tot="a">
          <span>{t('raff.tot.a', titoloDi(computoA))}</span>
          <strong>{UiFormat.eur(tot.totA)}</strong>
        </div>
        <div class="raffronto-tot" data-tot="b">
          <span>{t('raff.tot.b', titoloDi(computoB))}</span>
          <strong>{UiFormat.eur(tot.totB)}</strong>
        </div>
        <div class="raffronto-tot raffronto-delta" data-tot="delta">
          <span>{t('raff.tot.delta')}</span>
          <strong class={quinto?.sopra ? 'testo-danger' : 'testo-tenue'}>
            {`${segno(tot.delta)}${UiFormat.eur(Math.abs(tot.delta))} ${t(tot.delta >= 0 ? 'raff.inPiu' : 'raff.inMeno')}`}
          </strong>
        </div>
        <p class="nota" data-tot="conteggi">
          {[
            tPlurale('raff.nuove', tot.nuove),
            tPlurale('raff.soppresse', tot.soppresse),
            tPlurale('raff.variate', tot.variate),
          ].join(' · ')}
        </p>
        {quinto && (
          <div class="raffronto-quinto">
            <hr />
            <div class="raffronto-tot" data-tot="variazione">
              <span>{t('raff.quinto.variazione')}</span>
              <strong class={quinto.sopra ? 'testo-danger' : undefined}>{`${pct}%`}</strong>
            </div>
            <Avviso
              grado={quinto.sopra ? 'danger' : quinto.deMinimis ? 'sage' : 'warn'}
              titolo={t(
                quinto.oltreMeta
                  ? 'avviso.quinto.oltreMeta.tit'
                  : quinto.sopra
                    ? 'avviso.quinto.supera.tit'
                    : quinto.deMinimis
                      ? 'avviso.quinto.deMinimis.tit'
                      : 'avviso.quinto.dentro.tit',
                `${pct} %`,
              )}
              testo={
                (quinto.sopra
                  ? `${t('avviso.quinto.eccedenza', UiFormat.eur(Math.abs(tot.delta) - quinto.limite), UiFormat.eur(quinto.limite))} `
                  : '') +
                t(
                  quinto.oltreMeta
                    ? 'raff.quinto.oltreMeta'
                    : quinto.sopra
                      ? 'raff.quinto.supera'
                      : quinto.deMinimis
                        ? 'raff.quinto.deMinimis'
                        : 'raff.quinto.dentro',
                )
              }
            />
            <div class="raffronto-tot piccolo" data-tot="base">
              <span>{t('raff.quinto.baseVoce')}</span>
              <span>{UiFormat.eur(quinto.base)}</span>
            </div>
            <div class="raffronto-tot piccolo" data-tot="atti">
              <span>{t('raff.quinto.baseAtti')}</span>
              <span>{UiFormat.eur(attiImporto.value)}</span>
            </div>
            <p class="nota raffronto-nota">
              {t(attiImporto.value > 0 ? 'raff.quinto.baseConAtti2' : 'raff.quinto.base')}
            </p>
          </div>
        )}
      </section>

      <table class="raffronto-tabella" ref={tabella}>
        <thead>
          <tr>
            <th>{t('raff.col.tariffa')}</th>
            <th>{t('raff.col.designazione')}</th>
            <th>{t('doc.col.um')}</th>
            <th class="numero">{t('raff.col.qtyA')}</th>
            <th class="numero">{t('raff.col.qtyB')}</th>
            <th class="numero">{t('raff.col.impA')}</th>
            <th class="numero">{t('raff.col.impB')}</th>
            <th class="numero">{t('raff.col.diff')}</th>
            <th>{t('raff.col.stato')}</th>
          </tr>
        </thead>
        {visibili.length === 0 ? (
          <tbody>
            <tr>
              <td colSpan={COLONNE} class="raffronto-vuoto">
                {t('raff.nessunaDiff')}
              </td>
            </tr>
          </tbody>
        ) : (
          <RigheInFinestra righe={visibili} tabella={tabella} t={t} />
        )}
      </table>
    </div>
  );
}

const COLONNE = 9;

/**
 * The items near the visible part of the table, with empty space standing in for the others:
 * its own component, so that scrolling redraws these few rows and not the totals above.
 */
function RigheInFinestra(p: {
  righe: RigaRaffronto[];
  tabella: { readonly current: HTMLTableElement | null };
  t: (chiave: string) => string;
}) {
  const fin = useFinestra(
    p.righe.map((r) => r.key),
    p.tabella,
  );
  const spazio = (altezza: number) =>
    altezza > 0 && (
      <tr class="spaziatore" aria-hidden="true">
        <td colSpan={COLONNE} style={{ height: `${altezza}px` }} />
      </tr>
    );
  return (
    <tbody>
      {spazio(fin.spazio(0, fin.da))}
      {p.righe.slice(fin.da, fin.a).map((r) => (
        <RigaTabella key={r.key} r={r} t={p.t} />
      ))}
      {spazio(fin.spazio(fin.a, p.righe.length))}
    </tbody>
  );
}

function RigaTabella({ r, t }: { r: RigaRaffronto; t: (chiave: string) => string }) {
  const colore = r.delta > 0.005 ? 'testo-danger' : r.delta < -0.005 ? 'testo-sage' : 'testo-tenue';
  return (
    <tr class={`raffronto-${r.stato}`} data-stato={r.stato} data-voce={r.key}>
      <td>{r.codice || '—'}</td>
      <td>{r.descrizione}</td>
      <td>{r.um}</td>
      <td class="numero">{UiFormat.cifra(r.qtyA, 'quantita')}</td>
      <td class="numero">{UiFormat.cifra(r.qtyB, 'quantita')}</td>
      <td class="numero">{UiFormat.eur(r.impA)}</td>
      <td class="numero">{UiFormat.eur(r.impB)}</td>
      <td class={`numero ${colore}`}>{`${segno(r.delta)}${UiFormat.eur(Math.abs(r.delta))}`}</td>
      <td>{r.stato === 'invariata' ? '=' : t(`raff.stato.${r.stato}`)}</td>
    </tr>
  );
}
