// The figures the SAL editor shows beside the rows: the preview of the payment certificate and
// the rule of the advance-recovery suspension. They are a preview in floating point; the
// certificate documents compute theirs in exact decimals.
import { round2 } from '../../lib/numeri';

/** The guarantee retention, per cent of the works executed to date. */
export const RITENUTE_PCT = 0.5;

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
  /** The suspension asked for on this SAL and honoured (window and PNRR already checked). */
  sospeso: boolean;
}

export interface Anteprima {
  ritenute: number;
  nettoLavori: number;
  dedotto: number;
  recupero: number;
  netto: number;
}

export function anteprimaCertificato({ lavori, precedente, anticipazionePct, sospeso }: DatiAnteprima): Anteprima {
  const ritenute = round2((lavori * RITENUTE_PCT) / 100);
  const nettoLavori = round2(lavori - ritenute);
  const dedotto = round2(precedente - (precedente * RITENUTE_PCT) / 100);
  const recupero = sospeso || anticipazionePct <= 0 ? 0 : round2(((lavori - precedente) * anticipazionePct) / 100);
  return { ritenute, nettoLavori, dedotto, recupero, netto: round2(nettoLavori - dedotto - recupero) };
}
