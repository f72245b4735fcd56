// What the acts panels know of an act's kind: its side (works director or RUP), its title and
// the day counts and completeness of the contents the law prescribes.
import type { DlAtto, DlAttoInput } from '../../lib/tipi';

/** The 25 kinds in the order the editor offers them; the "rup_" ones are the RUP's. */
export const TIPI_ATTO = [
  'verbale_consegna', 'consegna_mezzi', 'perizia_variante', 'atto_sottomissione', 'atto_aggiuntivo',
  'nuovi_prezzi', 'ordine_servizio', 'riserva', 'accordo_bonario', 'sospensione', 'ripresa', 'sinistro',
  'relazione_risoluzione', 'rup_invito_firma', 'rup_relazione_conto_finale', 'rup_riservata',
  'rup_avviso_creditori', 'rup_determina_ripresa', 'rup_anac', 'verbale_accertamento',
  'dichiarazione_collaudo', 'proroga', 'verbale', 'giornale', 'comunicazione',
] as const;

export type LatoAtti = 'dl' | 'rup';

export const latoDi = (tipo: string): LatoAtti => (tipo.startsWith('rup_') ? 'rup' : 'dl');

/** The kinds of one side, in the order of `TIPI_ATTO`. */
export const tipiDelLato = (lato: LatoAtti): string[] => TIPI_ATTO.filter((k) => latoDi(k) === lato);

/** The kind of a new act of the side. */
export const TIPO_NUOVO: Record<LatoAtti, string> = { dl: 'ordine_servizio', rup: 'rup_invito_firma' };

export const chiaveTitolo = (tipo: string) => `dl.tipo.${tipo}`;

/** The key of the body's label (its placeholder is the same key with ".ph"). */
export function chiaveCorpo(tipo: string): string {
  switch (tipo) {
    case 'sospensione':
      return 'dl.sosp.ragioni';
    case 'sinistro':
      return 'dl.sin.relazione';
    case 'relazione_risoluzione':
      return 'dl.ris.relazione';
    case 'proroga':
      return 'dl.pro.motivo';
    default:
      return 'dl.atto.corpo';
  }
}

/** Days from `da` to `a` ("AAAA-MM-GG"), between UTC midnights; null unless both are set. */
export function giorniTra(da: string | null, a: string | null): number | null {
  if (!da || !a) return null;
  const inizio = Date.parse(`${da}T00:00:00Z`);
  const fine = Date.parse(`${a}T00:00:00Z`);
  if (Number.isNaN(inizio) || Number.isNaN(fine)) return null;
  return Math.round((fine - inizio) / 86_400_000);
}

/** How many of `testi` are empty once trimmed. */
export const mancanti = (testi: readonly string[]) => testi.filter((x) => x.trim() === '').length;

/** Green when none is missing, red when all are, amber in between. */
export function gradoCompletezza(mancano: number, di: number): 'sage' | 'warn' | 'danger' {
  if (mancano === 0) return 'sage';
  return mancano >= di ? 'danger' : 'warn';
}

const dataONull = (d: string | null) => (d ?? '').trim() || null;

/** The input `update_dl_atto` receives: the dates trimmed or null, the subject trimmed. */
export function inputDi(a: DlAtto): DlAttoInput {
  const { id: _id, projectId: _projectId, posizione: _posizione, ...resto } = a;
  return {
    ...resto,
    data: dataONull(a.data),
    oggetto: a.oggetto.trim(),
    sinDenuncia: dataONull(a.sinDenuncia),
    risTermine: dataONull(a.risTermine),
    proDetermina: dataONull(a.proDetermina),
  };
}
