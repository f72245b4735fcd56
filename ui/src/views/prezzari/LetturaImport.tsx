// What the import wizard shows of its reading before anything is stored: the columns a field
// takes its text from (several for the code, the description and the chapter), the lines that say
// what was read over the whole file, and the warnings of what may have been read wrong.
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import {
  CHIAVI_SEGNALI,
  colonneDelCampo,
  conColonne,
  etichettaColonna,
  type AnteprimaFoglio,
  type CampoMultiplo,
  type ColumnMapping,
  type ImportPreview,
  type Segnale,
} from '../../lib/importPrezzario';
import { tPluraleScritto } from '../../lib/testi';

const num = (n: number) => UiFormat.num(n, 0);

export interface PropsColonneCampo {
  a: AnteprimaFoglio;
  mappa: ColumnMapping;
  campo: CampoMultiplo;
  /** The field's label ("Codice", "Descrizione *"). */
  etichetta: string;
  /** A field that may read no column (the code, the chapter). */
  opzionale: boolean;
  /** At most this many columns (the chapter: two levels). */
  massimo: number;
  onChange: (m: ColumnMapping) => void;
}

/**
 * A field read from one column or from several joined in order: the first column's choice as
 * before, then each further column with its remove button, and one button to add the next.
 */
export function ColonneCampo({ a, mappa, campo, etichetta, opzionale, massimo, onChange }: PropsColonneCampo) {
  const t = useLingua();
  const colonne = colonneDelCampo(mappa, campo);
  const opzioni = Array.from({ length: a.nCols }, (_, i) => (
    <option key={i} value={i}>
      {etichettaColonna(a, mappa.headerRows, i, t('imp.col', i + 1))}
    </option>
  ));
  const cambia = (i: number, valore: string) => {
    const nuove = [...colonne];
    if (valore === '') nuove.splice(i, 1);
    else nuove[i] = Number(valore);
    onChange(conColonne(mappa, campo, nuove));
  };
  const prossima = Array.from({ length: a.nCols }, (_, i) => i).find((i) => !colonne.includes(i));
  return (
    <div class="campo imp-colonne" data-campo={campo}>
      <span>{etichetta}</span>
      <select name={campo} value={colonne[0] ?? ''} onChange={(e) => cambia(0, e.currentTarget.value)}>
        {opzionale && <option value="">{t('imp.nessuna')}</option>}
        {opzioni}
      </select>
      {colonne.slice(1).map((c, i) => (
        <span class="imp-colonna-in-piu" key={`${i}-${c}`}>
          <select name={`${campo}-${i + 1}`} value={c} onChange={(e) => cambia(i + 1, e.currentTarget.value)}>
            {opzioni}
          </select>
          <button
            type="button"
            class="btn-icona"
            name={`togli-${campo}-${i + 1}`}
            title={t('imp.map.togliColonna')}
            aria-label={t('imp.map.togliColonna')}
            onClick={() => cambia(i + 1, '')}
          >
            ×
          </button>
        </span>
      ))}
      {colonne.length > 0 && colonne.length < massimo && prossima !== undefined && (
        <button
          type="button"
          class="btn btn-sm imp-aggiungi-colonna"
          name={`aggiungi-${campo}`}
          title={t('imp.map.aggiungiColonna.tit')}
          onClick={() => onChange(conColonne(mappa, campo, [...colonne, prossima]))}
        >
          {t('imp.map.aggiungiColonna')}
        </button>
      )}
    </div>
  );
}

/** One line per field of what was read over the whole file. */
export function RiepilogoImport({ an }: { an: ImportPreview }) {
  const t = useLingua();
  const r = an.riepilogo;
  if (!r) return null;
  const righe: [string, string][] = [];
  if (r.codici > 0)
    righe.push([
      'codici',
      r.codiciDistinti === r.codici
        ? tPluraleScritto('imp.riep.codici', r.codici, num(r.codici))
        : tPluraleScritto('imp.riep.codiciDistinti', r.codiciDistinti, num(r.codiciDistinti), num(r.codici)),
    ]);
  righe.push(['manodopera', tPluraleScritto('imp.riep.manodopera', r.conManodopera, num(r.conManodopera))]);
  righe.push(['capitoli', t('imp.riep.capitoli', num(r.capitoli))]);
  if (r.fogli > 1) righe.push(['fogli', t('imp.riep.fogli', num(r.fogli))]);
  if (r.righeNascoste > 0) righe.push(['righeNascoste', t('imp.riep.righeNascoste', num(r.righeNascoste))]);
  if (r.colonneNascoste > 0) righe.push(['colonneNascoste', t('imp.riep.colonneNascoste', num(r.colonneNascoste))]);
  return (
    <ul class="imp-riepilogo" data-testid="riepilogo-import">
      {righe.map(([chiave, testo]) => (
        <li key={chiave} data-riepilogo={chiave}>
          {testo}
        </li>
      ))}
    </ul>
  );
}

/**
 * A warning's text: its count, and its examples (the codes, the sheets, the other price column,
 * the code lines of a PDF that made no item).
 * The missing labour names the labour column only when one was read.
 */
function testoSegnale(s: Segnale, t: (chiave: string, ...args: unknown[]) => string): string {
  // The lines of a PDF and the rows' texts hold commas of their own.
  const righe =
    s.chiave === 'codiciNonLetti' ||
    s.chiave.startsWith('pdf') ||
    s.chiave === 'capitoloArticolo' ||
    s.chiave === 'continuazioneTitolo';
  const esempi = s.esempi.join(righe ? ' · ' : ', ');
  // The other price column is one column named, not a count.
  if (s.chiave === 'altraColonnaPrezzo') return t('imp.segn.altraColonnaPrezzo', num(s.conteggio), esempi);
  const chiave = s.chiave === 'manodoperaAssente' && s.esempi.length > 0 ? 'mdoAssenteCol' : s.chiave;
  return tPluraleScritto(`imp.segn.${chiave}`, s.conteggio, num(s.conteggio), esempi);
}

/** The analysis's warnings, each in the user's language, the known ones in their order. */
export function SegnaliImport({ an }: { an: ImportPreview }) {
  const t = useLingua();
  const noti = (an.segnali ?? []).filter((s) => (CHIAVI_SEGNALI as readonly string[]).includes(s.chiave));
  if (noti.length === 0) return null;
  noti.sort((x, y) => CHIAVI_SEGNALI.indexOf(x.chiave as never) - CHIAVI_SEGNALI.indexOf(y.chiave as never));
  return (
    <ul class="imp-segnali" data-testid="segnali-import" role="status">
      {noti.map((s) => (
        <li key={s.chiave} class="pill pill-warn" data-segnale={s.chiave}>
          {testoSegnale(s, t)}
        </li>
      ))}
    </ul>
  );
}
