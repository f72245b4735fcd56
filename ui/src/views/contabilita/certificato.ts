// The figures the SAL editor shows beside the rows: the preview of the payment certificate and
// the rule of the advance-recovery suspension. The preview takes each step as the certificate
// does, in exact decimals rounded to the cent, so it announces the figures the certificate prints.
import { UiFormat } from '../../lib/formati';
import { calcImportoPct, round2 } from '../../lib/numeri';

/** The public works' guarantee retention, per cent of the works executed to date. */
export const RITENUTE_PCT = 0.5;

/** The retention a project's certificates apply: its own when it sets one, else the public one. */
export function ritenutaProgetto(progetto: { ritenutaPct?: number | null }): number {
  return typeof progetto.ritenutaPct === 'number' ? progetto.ritenutaPct : RITENUTE_PCT;
}

/**
 * A percentage of the certificate (the advance recovered, the retention) as its papers print it:
 * with at most two decimals and none added ("20", "0,5", "12,35"), the legal retention the papers
 * name by its law as "0,50".
 */
export function testoPctCertificato(pct: number, ritenutaDiLegge: boolean): string {
  return ritenutaDiLegge ? UiFormat.num(pct, 2) : UiFormat.num(pct, 0, 2);
}

/** The last statement date on which the advance recovery may be suspended. */
const LIMITE_SOSPENSIONE = '2026-12-31';

/** True when a SAL of date `data` may have its advance recovery suspended (no date: yes). */
export function entroLimiteSospensione(data: string | null | undefined): boolean {
  if (!data || data.length < 10) return true;
  return data.slice(0, 10) <= LIMITE_SOSPENSIONE;
}

export interface DatiAnteprima {
  /** Works executed up to this SAL. */
  lavori: number;
  /** Works executed up to the previous SAL, 0 with none. */
  precedente: number;
  /** The project's advance payment, per cent (0: none). */
  anticipazionePct: number;
  /** The retention applied, per cent (`ritenutaProgetto`). */
  ritenutaPct: number;
  /** The suspension asked for on this SAL and honoured (window and PNRR already checked). */
  sospeso: boolean;
  /** The advance still to recover when this SAL starts, as the program answers it. */
  daRecuperare: number;
}

export interface Anteprima {
  ritenute: number;
  nettoLavori: number;
  dedotto: number;
  recupero: number;
  netto: number;
}

/**
 * The certificate of a SAL worth `lavori` after one worth `precedente`: the retention on this SAL,
 * the previous SAL net of its own retention (rounded on the net, so the two may differ by a cent
 * on a half cent), and the recovery as the percentage of the increase, never more than the
 * advance still to recover.
 */
export function anteprimaCertificato({
  lavori,
  precedente,
  anticipazionePct,
  ritenutaPct,
  sospeso,
  daRecuperare,
}: DatiAnteprima): Anteprima {
  const ritenute = calcImportoPct(lavori, ritenutaPct);
  const nettoLavori = round2(lavori - ritenute);
  const dedotto = calcImportoPct(precedente, 100 - ritenutaPct);
  const recupero =
    sospeso || anticipazionePct <= 0
      ? 0
      : Math.min(calcImportoPct(round2(lavori - precedente), anticipazionePct), daRecuperare);
  return { ritenute, nettoLavori, dedotto, recupero, netto: round2(nettoLavori - dedotto - recupero) };
}

/**
 * Why the previewed payment (or recovery) is negative, as the certificate says it: the works below
 * the previous SAL's, else a recovery larger than what the SAL adds, else the previous payments
 * above the net (the retention is rounded to the cent on each SAL); null when nothing is negative.
 */
export function causaNegativo(
  a: Anteprima,
  lavori: number,
  precedente: number,
): 'calo' | 'anticipazione' | 'acconti' | null {
  if (!(a.netto < 0 || a.recupero < 0)) return null;
  if (lavori < precedente) return 'calo';
  if (a.recupero > 0 && round2(a.nettoLavori - a.dedotto) >= 0) return 'anticipazione';
  return 'acconti';
}
