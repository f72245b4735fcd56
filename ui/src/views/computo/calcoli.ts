// The bill editor's arithmetic and grouping, kept apart from the views so that the totals, the
// partial of a measurement line and the chapter of a row have one definition each.
import { calcImportoPct, calcImportoQuantita, prodottoQuantita, round2, sommaImporti } from '../../lib/numeri';
import type { Misura, RigaComputo, RigaInput } from '../../lib/tipi';

// The program's white space (U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000–U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000): String.prototype.trim differs on U+0085 and U+FEFF,
// and the view's chapters must be the program's chapters.
const SPAZIO = '[\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000]';
const BORDI = new RegExp(`^${SPAZIO}+|${SPAZIO}+$`, 'gu');

export function trimSpazi(testo: string): string {
  return testo.replace(BORDI, '');
}

/** The chapter of a row as the view groups it: its trimmed `capitolo`, '' for none. */
export function capitoloDi(riga: Pick<RigaComputo, 'capitolo'>): string {
  return trimSpazi(riga.capitolo ?? '');
}

/** The ten-key input of `update_riga`, built from the row as shown. */
export function inputDi(r: RigaInput): RigaInput {
  return {
    codice: r.codice,
    descrizione: r.descrizione,
    um: r.um,
    qty: r.qty,
    prezzoUnitario: r.prezzoUnitario,
    vocePrezzoId: r.vocePrezzoId,
    capitolo: r.capitolo,
    sicurezza: r.sicurezza,
    incidenzaMdo: r.incidenzaMdo,
    iva: r.iva,
  };
}

/** A row's amount as the bill prints it: qty (at three decimals) × price, exact, rounded to cents. */
export const importoRiga = (r: Pick<RigaComputo, 'qty' | 'prezzoUnitario'>) => calcImportoQuantita(r.qty, r.prezzoUnitario);

/** The sum of the rows' amounts, as every total of the bill is made. */
export const sommaRighe = (righe: readonly Pick<RigaComputo, 'qty' | 'prezzoUnitario'>[]) =>
  sommaImporti(righe.map(importoRiga));

/** The labour share of a row: its percentage of the row's amount. */
export const manodoperaRiga = (r: Pick<RigaComputo, 'qty' | 'prezzoUnitario' | 'incidenzaMdo'>) =>
  calcImportoPct(importoRiga(r), r.incidenzaMdo);

/**
 * A measurement line's quantity as the book prints it and the program adds it: 0 with no factor,
 * else the exact product of the factors given, rounded to three decimals, negated if a deduction.
 */
export function parzialeMisura(m: Pick<Misura, 'parti' | 'lung' | 'larg' | 'hpeso' | 'negativo'>): number {
  const fattori = [m.parti, m.lung, m.larg, m.hpeso].filter((f): f is number => f !== null);
  if (fattori.length === 0) return 0;
  const prodotto = prodottoQuantita(fattori);
  return prodotto === 0 ? 0 : m.negativo ? -prodotto : prodotto;
}

export interface GruppoIva {
  aliquota: number;
  imponibile: number;
  iva: number;
}

export interface Totali {
  imponibile: number;
  sicurezza: number;
  gruppi: GruppoIva[];
  totIva: number;
  totale: number;
}

/**
 * The bill's totals as the printed bill makes them: sums of the rows' amounts in row order, VAT
 * per rate (rates closer than 1e-9 share the group the first of them made; from the highest rate
 * down) as the percentage of its rows' sum rounded to cents, and with split payment the grand
 * total is the taxable total alone.
 */
export function calcolaTotali(righe: RigaComputo[], splitPayment: boolean): Totali {
  let somma = 0;
  let sicurezza = 0;
  const perAliquota: { aliquota: number; somma: number }[] = [];
  for (const r of righe) {
    const importo = importoRiga(r);
    somma += importo;
    if (r.sicurezza) sicurezza += importo;
    const gruppo = perAliquota.find((g) => Math.abs(g.aliquota - r.iva) < 1e-9);
    if (gruppo) gruppo.somma += importo;
    else perAliquota.push({ aliquota: r.iva, somma: importo });
  }
  const imponibile = round2(somma);
  const gruppi = perAliquota
    .sort((a, b) => b.aliquota - a.aliquota)
    .map(({ aliquota, somma: s }) => {
      const base = round2(s);
      return { aliquota, imponibile: base, iva: calcImportoPct(base, aliquota) };
    });
  const totIva = sommaImporti(gruppi.map((g) => g.iva));
  return {
    imponibile,
    sicurezza: round2(sicurezza),
    gruppi,
    totIva,
    totale: splitPayment ? imponibile : round2(imponibile + totIva),
  };
}

export interface GruppoCapitolo {
  nome: string;
  righe: RigaComputo[];
  vuoto: boolean;
}

/** Chapters in order of first appearance among the rows, then the empty ones the view holds. */
export function gruppiCapitoli(righe: RigaComputo[], vuoti: string[]): GruppoCapitolo[] {
  const gruppi = new Map<string, RigaComputo[]>();
  for (const r of righe) {
    const c = capitoloDi(r);
    const g = gruppi.get(c);
    if (g) g.push(r);
    else gruppi.set(c, [r]);
  }
  const out: GruppoCapitolo[] = [...gruppi.entries()].map(([nome, rr]) => ({ nome, righe: rr, vuoto: false }));
  for (const v of vuoti) if (!gruppi.has(v)) out.push({ nome: v, righe: [], vuoto: true });
  return out;
}

/** Categories whose rows may carry a waste quota. */
export const TOL_CON_RIFIUTI = new Set([4, 9, 10, 18, 19]);
/** Specialised categories, shown with " •". */
export const TOL_SPECIALIZZATE = new Set([3, 4, 6, 7, 8, 14, 15, 19, 20]);
