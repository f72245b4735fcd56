// The program words the reasons why a revision cannot be computed, the warnings of a SAL's
// proposal and its one refusal in Italian, as the revision documents and the other commands
// keep them. The dialog shows each of them from the dictionaries, in the interface's language,
// with its figures and months written as the interface writes them. A text it does not know (a database
// failure, say) is shown as it came.
import { UiFormat } from '../../lib/formati';
import { scriviMese } from '../../lib/mesi';
import { t, tPlurale } from '../../lib/testi';

interface Forma {
  re: RegExp;
  testo: (m: RegExpExecArray) => string;
}

// The program's texts use runs of blanks inside some sentences; any run of white space matches.
const FORME: readonly Forma[] = [
  {
    re: /^(\d+) lavorazioni per (-?\d+(?:\.\d+)?) euro non hanno una tipologia:/,
    testo: (m) => tPlurale('rev.ost.nonClassificate', Number(m[1]), UiFormat.eur(Number(m[2]))),
  },
  { re: /^nessuna tipologia da ponderare$/, testo: () => t('rev.ost.nessunaTipologia') },
  { re: /^manca il mese di aggiudicazione della miglior offerta:/, testo: () => t('rev.ost.senzaAggiudicazione') },
  { re: /^nessun mese di rilevazione indicato$/, testo: () => t('rev.ost.nessunMese') },
  {
    re: /^in archivio non c(?:'è|'e') nessun indice per il mese di aggiudicazione (.*): scaricali dal pannello degli indici$/s,
    testo: (m) => t('rev.ost.baseAssente', scriviMese(m[1])),
  },
  {
    re: /^in archivio non c(?:'è|'e') nessun indice per il mese (.*): l'ISTAT li pubblica circa sessanta giorni dopo la fine del mese$/s,
    testo: (m) => t('rev.ost.meseAssente', scriviMese(m[1])),
  },
  {
    re: /^i pesi delle tipologie sommano a (-?\d+(?:\.\d+)?)% invece che a 100%:/,
    testo: (m) => t('rev.ost.pesi', UiFormat.num(Number(m[1]), 2)),
  },
  { re: /^manca l'indice ISTAT della tipologia (\d+) per il mese base$/, testo: (m) => t('rev.ost.mancaIndiceBase', m[1]) },
  {
    re: /^manca l'indice ISTAT della tipologia (\d+) per il mese (.*)$/s,
    testo: (m) => t('rev.ost.mancaIndice', m[1], scriviMese(m[2])),
  },
  {
    re: /^l'indice della tipologia (\d+) nel mese di aggiudicazione vale zero:/,
    testo: (m) => t('rev.ost.baseZero', m[1]),
  },
  {
    re: /^(?:errore: )?l'espunzione delle tipologie sotto il 4% (?:è|e') ammessa solo con la metodologia della Tabella B/,
    testo: () => t('rev.ost.soloTabellaB'),
  },
  { re: /^Il SAL non ha una data: i mesi di rilevazione vanno scritti a mano\.$/, testo: () => t('rev.avv.senzaData') },
  {
    re: /^(?:È|E') il primo SAL, o il precedente non ha data: viene proposto il solo mese del SAL\.\s+Se la maturazione/,
    testo: () => t('rev.avv.primoSal'),
  },
  { re: /^L'importo maturato nel periodo non (?:è|e') positivo:/, testo: () => t('rev.avv.nonPositivo') },
];

/** The text of an obstacle, warning or refusal of the revision in the interface's language. */
export function testoRevisione(testo: string): string {
  for (const f of FORME) {
    const m = f.re.exec(testo);
    if (m) return f.testo(m);
  }
  return testo;
}
