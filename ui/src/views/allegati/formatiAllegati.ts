// Display forms of the attachments list.
import { UiFormat } from '../../lib/formati';
import { localeAttivo } from '../../lib/testi';

/** An attachment's size as the language writes it (`UiFormat.peso`). */
export function dimensioneAllegato(byte: number): string {
  return UiFormat.peso(byte);
}

/**
 * The badge of a name: its extension upper-cased; "FILE" without a dot, with only a leading one,
 * or when what follows the last dot is no extension (a typed "Rep. n. 1234 del 28/07/2025").
 */
export function tipoAllegato(nome: string): string {
  const punto = nome.lastIndexOf('.');
  const estensione = punto <= 0 ? '' : nome.slice(punto + 1);
  return /^[A-Za-z0-9]{1,8}$/.test(estensione) ? estensione.toUpperCase() : 'FILE';
}

/** The day of attaching in the interface locale; "—" when the text is not a date. */
export function giornoAllegato(testo: string): string {
  const d = new Date(testo);
  return !testo || Number.isNaN(d.getTime()) ? '—' : d.toLocaleDateString(localeAttivo());
}

export const CATEGORIE_ALLEGATO = [
  'documento',
  'preventivo',
  'contratto',
  'corrispondenza',
  'perizia',
  'grafico',
  'foto',
  'certificazione',
] as const;

/** The entries of the final account's attached documents (fixed texts, not translated). */
export const VOCI_CONTO_FINALE: readonly [string, string][] = [
  ['a', 'a) Verbali di consegna dei lavori'],
  ['b', "b) Consegna e riconsegna di mezzi d'opera, aree o cave"],
  ['c', 'c) Perizie di variante approvate'],
  ['d', 'd) Nuovi prezzi, atti di sottomissione e atti aggiuntivi'],
  ['e', 'e) Ordini di servizio'],
  ['f', 'f) Andamento dei lavori, riserve e accordi bonari'],
  ['g', 'g) Sospensioni, riprese e ultimazione'],
  ['h', 'h) Sinistri e danni'],
  ['i', 'i) Processi verbali di accertamento e di prova'],
  ['l', 'l) Richieste di proroga e determinazioni del RUP'],
  ['m', 'm) Atti contabili'],
  ['n', "n) Storia cronologica dell'esecuzione"],
];
