// Display formats of amounts, numbers and dates, always in the current interface locale.
import { formattatore, round2, roundImporto } from './numeri';
import { localeAttivo, t } from './testi';

// Grouping is asked for outright: a locale's default (Italian, Slovenian) leaves four-digit
// numbers ungrouped, so "4097,92 €" would stand beside "18.626,93 €" while paper groups both.
function eur(n: number): string {
  return formattatore('eur', {
    style: 'currency',
    currency: 'EUR',
    minimumFractionDigits: 2,
    useGrouping: true,
  }).format(n);
}

/** `n` with at least `decimali` decimals and at most `massimo` (as many by default). */
function num(n: number, decimali = 2, massimo = decimali): string {
  return formattatore(`num${decimali}-${massimo}`, {
    minimumFractionDigits: decimali,
    maximumFractionDigits: Math.max(decimali, massimo),
    useGrouping: true,
  }).format(n);
}

/** What a shown figure is, which fixes how many of its own decimals it shows (as on paper). */
export type Cifra = 'prezzo' | 'aliquota' | 'quantita' | 'misura' | 'percentuale' | 'eseguito';

// [fewest decimals, most decimals, grouped]: the documents' rule for each kind of kept figure.
const regole: Record<Cifra, [number, number, boolean]> = {
  prezzo: [2, 4, true],
  aliquota: [0, 20, false],
  quantita: [0, 3, true],
  misura: [2, 3, true],
  // A share or percentage the program computes (a labour share, a SAL's progress, an incidence).
  percentuale: [0, 3, false],
  // The executed percentage of a lump-sum row, as the SAL bills it ("25,00", "33,333", "12,3456").
  eseguito: [2, 4, false],
};

/**
 * A kept figure as the documents print it: a unit price with two decimals or as many as it has
 * up to four ("18,745"), a rate as typed ("13,5"), a quantity with its own decimals up to three,
 * a computed percentage with the decimals it needs up to three ("26,875").
 * Beyond them the value is rounded half away from zero on its decimal text, as amounts are.
 */
function cifra(n: number, tipo: Cifra): string {
  const [minimo, massimo, gruppi] = regole[tipo];
  return formattatore(`cifra-${tipo}`, {
    minimumFractionDigits: minimo,
    maximumFractionDigits: massimo,
    useGrouping: gruppi,
  }).format(tipo === 'aliquota' ? n : roundImporto(n, massimo));
}

/** A unit price in euro, with the decimals of `cifra(n, 'prezzo')`: "18,745 €", "10,00 €". */
function prezzo(n: number): string {
  const [minimo, massimo] = regole.prezzo;
  return formattatore('prezzo-eur', {
    style: 'currency',
    currency: 'EUR',
    minimumFractionDigits: minimo,
    maximumFractionDigits: massimo,
    useGrouping: true,
  }).format(roundImporto(n, massimo));
}

/**
 * A date or timestamp as "05 giu 2024" (two-digit day, short month, full year) in the current
 * locale. A plain calendar day "YYYY-MM-DD" is read and written in UTC, so its day never shifts
 * with the time zone; a timestamp shows its local day. Unreadable texts come back unchanged.
 */
function date(testo: string | null | undefined): string {
  if (!testo) return '—';
  const d = new Date(testo);
  if (Number.isNaN(d.getTime())) return testo;
  const giorno = /^\d{4}-\d{2}-\d{2}$/.test(testo);
  return d.toLocaleDateString(localeAttivo(), {
    day: '2-digit',
    month: 'short',
    year: 'numeric',
    ...(giorno ? { timeZone: 'UTC' } : {}),
  });
}

/**
 * "2026-08-02" as "2 agosto 2026" in the current locale. Computed in UTC so the day never
 * shifts with the time zone; a text whose three parts are not all numbers comes back unchanged.
 */
function dataLunga(testo: string): string {
  const parti = testo.split('-');
  if (parti.length !== 3 || !parti.every((p) => /^\d+$/.test(p))) return testo;
  const [anno, mese, giorno] = parti.map(Number) as [number, number, number];
  const d = new Date(Date.UTC(anno, mese - 1, giorno));
  if (Number.isNaN(d.getTime())) return testo;
  return d.toLocaleDateString(localeAttivo(), {
    day: 'numeric',
    month: 'long',
    year: 'numeric',
    timeZone: 'UTC',
  });
}

/** A stored time in the interface locale, the date in `stileData` and a short time; "—" when unreadable. */
function dataOra(testo: string, stileData: 'short' | 'medium' = 'short'): string {
  const d = new Date(testo);
  if (!testo || Number.isNaN(d.getTime())) return '—';
  return d.toLocaleString(localeAttivo(), { dateStyle: stileData, timeStyle: 'short' });
}

/**
 * A file's size as the language writes it: below 1.024 bytes the bytes ("587 B", "587 o"), below
 * 1.048.576 the kibibytes rounded ("2 KB", "2 ko"), else the mebibytes with one decimal, in the
 * language's decimal mark ("1,5 MB", "3,1 Mo", "1.5 MB").
 */
function peso(byte: number): string {
  if (byte < 1024) return t('peso.byte', num(byte, 0));
  if (byte < 1_048_576) return t('peso.kb', num(Math.round(byte / 1024), 0));
  return t('peso.mb', num(byte / 1_048_576, 1));
}

export const UiFormat = { eur, num, cifra, prezzo, date, dataLunga, dataOra, peso, round2 } as const;
