// The on-screen comparison of two bills: rows grouped into items, each item new, removed,
// changed or unchanged, the totals, and the check of the variation against the thresholds of the
// public-works code (15 %, the fifth of 20 %, half of the contract).
import { confrontaCodici } from '../../lib/codici';
import { calcImportoQuantita, round2, sommaQuantita } from '../../lib/numeri';
import type { DlAtto, RigaComputo } from '../../lib/tipi';

export type StatoRaffronto = 'nuova' | 'soppressa' | 'variata' | 'invariata';

interface VoceComputo {
  key: string;
  codice: string;
  descrizione: string;
  um: string;
  qty: number;
  imp: number;
}

export interface RigaRaffronto {
  key: string;
  codice: string;
  descrizione: string;
  um: string;
  qtyA: number;
  qtyB: number;
  impA: number;
  impB: number;
  delta: number;
  stato: StatoRaffronto;
}

export interface TotaliRaffronto {
  totA: number;
  totB: number;
  delta: number;
  nuove: number;
  soppresse: number;
  variate: number;
}

export interface VerificaQuinto {
  base: number;
  pct: number;
  sopra: boolean;
  oltreMeta: boolean;
  deMinimis: boolean;
  /** The limit the excess is measured over: half of the base past 50 %, else the fifth. */
  limite: number;
}

/** The kinds of act that already enlarged the contract. */
const TIPI_ATTI_BASE = new Set(['atto_sottomissione', 'atto_aggiuntivo']);

/** Above this difference in euro an item is changed. */
const SOGLIA_VARIATA = 0.005;

/** The items of one bill, in the order their keys are first met. */
function raggruppa(righe: ReadonlyArray<RigaComputo>): Map<string, VoceComputo> {
  const voci = new Map<string, VoceComputo>();
  for (const r of righe) {
    const codice = (r.codice ?? '').trim();
    const descrizione = (r.descrizione ?? '').trim();
    const key = codice || descrizione.toLowerCase() || '—';
    // Each row's amount as the bill computes it, so an item and the totals add up to the bill's.
    const imp = calcImportoQuantita(r.qty ?? 0, r.prezzoUnitario ?? 0);
    const voce = voci.get(key);
    if (voce) {
      voce.qty = sommaQuantita(voce.qty, r.qty ?? 0);
      voce.imp = round2(voce.imp + imp);
    } else {
      voci.set(key, { key, codice, descrizione, um: r.um ?? '', qty: r.qty ?? 0, imp });
    }
  }
  return voci;
}

/** The comparison rows of A and B, sorted by code (else description) in the locale's order. */
export function confrontaComputi(righeA: ReadonlyArray<RigaComputo>, righeB: ReadonlyArray<RigaComputo>): RigaRaffronto[] {
  const a = raggruppa(righeA);
  const b = raggruppa(righeB);
  const chiavi = [...a.keys(), ...[...b.keys()].filter((k) => !a.has(k))];
  const righe = chiavi.map((key): RigaRaffronto => {
    const va = a.get(key);
    const vb = b.get(key);
    const base = (va ?? vb)!;
    const impA = va?.imp ?? 0;
    const impB = vb?.imp ?? 0;
    const delta = round2(impB - impA);
    const stato: StatoRaffronto = !va
      ? 'nuova'
      : !vb
        ? 'soppressa'
        : Math.abs(delta) > SOGLIA_VARIATA
          ? 'variata'
          : 'invariata';
    return {
      key,
      codice: base.codice,
      descrizione: base.descrizione,
      um: base.um,
      qtyA: va?.qty ?? 0,
      qtyB: vb?.qty ?? 0,
      impA,
      impB,
      delta,
      stato,
    };
  });
  // In the order of codes, as the printed comparison lists them.
  return righe.sort((x, y) => confrontaCodici(x.codice || x.descrizione, y.codice || y.descrizione));
}

export function totaliRaffronto(righe: ReadonlyArray<RigaRaffronto>): TotaliRaffronto {
  const t: TotaliRaffronto = { totA: 0, totB: 0, delta: 0, nuove: 0, soppresse: 0, variate: 0 };
  for (const r of righe) {
    t.totA = round2(t.totA + r.impA);
    t.totB = round2(t.totB + r.impB);
    if (r.stato === 'nuova') t.nuove++;
    else if (r.stato === 'soppressa') t.soppresse++;
    else if (r.stato === 'variata') t.variate++;
  }
  t.delta = round2(t.totB - t.totA);
  return t;
}

/** The sum of the acts that enlarged the contract (a missing amount counts 0). */
export function importoAttiBase(atti: ReadonlyArray<DlAtto>): number {
  return atti.reduce((s, a) => (TIPI_ATTI_BASE.has(a.tipo) ? s + (a.importo ?? 0) : s), 0);
}

/** The threshold check, or null when the base is not positive. */
export function verificaQuinto(totA: number, attiImporto: number, delta: number): VerificaQuinto | null {
  const base = totA + attiImporto;
  if (!(base > 0)) return null;
  const pct = (delta / base) * 100;
  const assoluto = Math.abs(pct);
  const oltreMeta = assoluto > 50;
  return {
    base,
    pct,
    sopra: assoluto > 20,
    oltreMeta,
    deMinimis: assoluto <= 15,
    limite: (oltreMeta ? 0.5 : 0.2) * base,
  };
}
