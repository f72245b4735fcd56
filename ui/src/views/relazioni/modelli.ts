// The two ready-made reports: the special conditions of contract and the draft contract, filled
// from the project. Values are escaped and land only in text; the blocks stand one a line, and
// the whole text is trimmed.
import type { Project } from '../../lib/tipi';

function esc(testo: string): string {
  return testo.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function valore(v: string | null | undefined, segnaposto: string): string {
  const t = (v ?? '').trim();
  return esc(t === '' ? segnaposto : t);
}

const p = (html: string) => `<p>${html}</p>`;
const h2 = (testo: string) => `<h2>${testo}</h2>`;

/** The most row descriptions the first template lists. */
export const MAX_DESCRIZIONI = 200;

export function modelloCapitolato(progetto: Project, descrizioni: string[]): string {
  const nome = valore(progetto.name, '[oggetto dei lavori]');
  const committente = valore(progetto.client, '[committente]');
  const luogo = valore(progetto.location, '[ubicazione]');
  const lavori =
    descrizioni.length > 0
      ? `<ul>${descrizioni
          .slice(0, MAX_DESCRIZIONI)
          .map((d) => `<li>${esc(d)}</li>`)
          .join('')}</ul>`
      : p('[descrivere le principali categorie di lavoro]');
  const blocchi = [
    "<h1>Capitolato Speciale d'Appalto</h1>",
    p(`<b>Oggetto:</b> ${nome}`),
    p(`<b>Committente:</b> ${committente} — <b>Ubicazione:</b> ${luogo}`),
    p('<b>Data:</b> [gg/mm/aaaa] — <b>Progettista / D.L.:</b> [nome e qualifica]'),
    h2("Art. 1 — Oggetto dell'appalto"),
    p(`L'appalto ha per oggetto l'esecuzione di tutte le opere e provviste occorrenti per i lavori di ${nome}, da eseguirsi in ${luogo}.`),
    h2("Art. 2 — Ammontare dell'appalto"),
    p(
      "L'importo complessivo dei lavori ammonta a € […], di cui € […] per oneri della sicurezza non soggetti a ribasso e € […] per costo della manodopera, ai sensi dell'art. 41 del D.Lgs. 36/2023.",
    ),
    h2('Art. 3 — Descrizione dei lavori'),
    p('I lavori comprendono, in sintesi, le seguenti lavorazioni:'),
    lavori,
    h2('Art. 4 — Normativa di riferimento'),
    p("L'appalto è regolato dal D.Lgs. 36/2023 e relativi allegati, dal D.Lgs. 81/2008 e dalle norme tecniche vigenti."),
    h2('Art. 5 — Materiali e provviste'),
    p('I materiali devono essere della migliore qualità, conformi alle norme vigenti e accettati dalla direzione dei lavori prima della posa.'),
    h2('Art. 6 — Modalità di esecuzione'),
    p("Le opere sono eseguite a regola d'arte, secondo i disegni di progetto e le disposizioni della direzione dei lavori."),
    h2("Art. 7 — Oneri e obblighi a carico dell'appaltatore"),
    p("Sono a carico dell'appaltatore gli oneri di cantiere, le assicurazioni, le prove sui materiali e quanto necessario alla buona riuscita delle opere."),
    h2('Art. 8 — Sicurezza'),
    p("L'appaltatore osserva il piano di sicurezza e coordinamento e redige il proprio piano operativo di sicurezza."),
    h2('Art. 9 — Contabilità dei lavori'),
    p('La contabilità è tenuta dalla direzione dei lavori secondo il libretto delle misure e il registro di contabilità.'),
    h2('Art. 10 — Ultimazione, collaudo e garanzie'),
    p("All'ultimazione dei lavori segue il collaudo o il certificato di regolare esecuzione; restano ferme le garanzie di legge."),
    '<p><br></p>',
  ];
  return blocchi.join('\n').trim();
}

const ARTICOLI_CONTRATTO: ReadonlyArray<[string, string]> = [
  ['Art. 3 — Ammontare del contratto', "L'importo contrattuale è di € […], oltre IVA, di cui € […] per oneri della sicurezza."],
  ['Art. 4 — Termine di esecuzione', 'I lavori sono ultimati entro […] giorni naturali e consecutivi dalla data del verbale di consegna.'],
  ['Art. 5 — Penale per il ritardo e premio di accelerazione', 'Per ogni giorno di ritardo si applica una penale pari al […] per mille dell\'importo contrattuale.'],
  ['Art. 6 — Sospensioni e proroghe', 'Le sospensioni e le proroghe sono disciplinate dal D.Lgs. 36/2023.'],
  ['Art. 7 — Anticipazione e pagamenti', "Spetta all'esecutore l'anticipazione di legge; i pagamenti avvengono per stati di avanzamento."],
  ['Art. 8 — Revisione dei prezzi', "La revisione dei prezzi si applica nei casi e nei limiti dell'art. 60 del D.Lgs. 36/2023."],
  ['Art. 9 — Contabilità dei lavori', 'La contabilità è tenuta dalla direzione dei lavori con i documenti previsti dalla legge.'],
  ['Art. 10 — Garanzia definitiva e polizze', "L'esecutore ha prestato la garanzia definitiva e le polizze assicurative previste."],
  ['Art. 11 — Sicurezza', "L'esecutore osserva il piano di sicurezza e coordinamento e il proprio piano operativo di sicurezza."],
  ['Art. 12 — Subappalto', 'Il subappalto è ammesso nei limiti e alle condizioni di legge.'],
  ['Art. 13 — Modifiche in corso di esecuzione', 'Le modifiche del contratto sono ammesse nei casi previsti dal D.Lgs. 36/2023.'],
  ['Art. 14 — Direzione dei lavori e responsabile unico del progetto', 'La direzione dei lavori è affidata a […]; il responsabile unico del progetto è […].'],
  ['Art. 15 — Ultimazione, collaudo e presa in consegna', "All'ultimazione segue il collaudo; la stazione appaltante può prendere in consegna l'opera anticipatamente."],
  ['Art. 16 — Risoluzione e recesso', 'La risoluzione e il recesso sono disciplinati dal D.Lgs. 36/2023.'],
  ['Art. 17 — Riserve e definizione delle controversie', 'Le riserve sono iscritte nei documenti contabili; le controversie sono definite secondo legge.'],
  ['Art. 18 — Tracciabilità dei flussi finanziari', "L'esecutore assume gli obblighi di tracciabilità dei flussi finanziari della L. 136/2010."],
  ['Art. 19 — Obblighi in materia di lavoro', "L'esecutore applica i contratti collettivi di lavoro e osserva le norme previdenziali e assicurative."],
  ['Art. 20 — Trattamento dei dati e spese contrattuali', 'I dati sono trattati secondo il Regolamento (UE) 2016/679; le spese contrattuali sono a carico dell\'esecutore.'],
  ['Art. 21 — Domicilio', "Per gli effetti del contratto l'esecutore elegge domicilio presso […]."],
];

export function modelloContratto(progetto: Project): string {
  const nome = valore(progetto.name, '[oggetto dei lavori]');
  const stazione = valore(progetto.client, '[stazione appaltante]');
  const luogo = valore(progetto.location, '[ubicazione]');
  const cup = valore(progetto.cup, '[CUP]');
  const cig = valore(progetto.cig, '[CIG]');
  const blocchi = [
    "<h1>Schema di contratto d'appalto</h1>",
    p(`<b>Oggetto:</b> ${nome}`),
    p(`<b>Stazione appaltante:</b> ${stazione} — <b>Ubicazione:</b> ${luogo}`),
    p(`<b>CUP:</b> ${cup} — <b>CIG:</b> ${cig}`),
    p(
      "<i>Documento previsto dall'art. 22, comma 4, lettera m) dell'Allegato I.7 al D.Lgs. 36/2023. Le parti tra parentesi quadre sono completate alla stipula.</i>",
    ),
    h2('Premesse'),
    p("L'anno […], il giorno […] del mese di […], in […];"),
    p(`tra la stazione appaltante ${stazione}, rappresentata da […],`),
    p("e l'impresa […], con sede in […], di seguito «esecutore»;"),
    p("premesso che con provvedimento n. […] del […] i lavori sono stati aggiudicati all'esecutore, si conviene quanto segue."),
    h2('Art. 1 — Valore delle premesse e documenti contrattuali'),
    p('Le premesse fanno parte del contratto, insieme ai seguenti documenti:'),
    '<ul><li>capitolato speciale d\'appalto;</li><li>elaborati grafici progettuali;</li><li>elenco dei prezzi unitari;</li><li>piano di sicurezza e coordinamento;</li><li>piano operativo di sicurezza;</li><li>cronoprogramma;</li><li>polizze di garanzia.</li></ul>',
    h2('Art. 2 — Oggetto'),
    p(`La stazione appaltante affida all'esecutore i lavori di ${nome}, in ${luogo}.`),
    ...ARTICOLI_CONTRATTO.flatMap(([titolo, testo]) => [h2(titolo), p(testo)]),
    '<p>&nbsp;</p>',
    p('Letto, confermato e sottoscritto.'),
    p('La stazione appaltante'),
    p('______________________________'),
    p("L'esecutore"),
    p('______________________________'),
  ];
  return blocchi.join('\n').trim();
}
