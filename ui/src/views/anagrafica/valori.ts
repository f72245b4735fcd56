// The tab's values: every field as the user sees it (texts untrimmed, "" for none), and how
// they become the `ProjectInput` the program stores. Comparing the untrimmed values is what
// makes a trailing blank count as a change.
import type { Project, ProjectInput, StatoProgetto } from '../../lib/tipi';

export interface ValoriAnagrafica {
  name: string;
  client: string;
  location: string;
  ivaDefault: number;
  status: StatoProgetto;
  anticipazionePct: number;
  pnrr: boolean;
  garanziaImporto: number;
  /** The project's own retention, per cent; null: the public one. */
  ritenutaPct: number | null;
  ritenutaRif: string;
  ribassoPct: number;
  manodoperaSenzaRibasso: boolean;
  economiaSpeseGeneraliPct: number;
  economiaUtilePct: number;
  avvioProcedura: string;
  meseAggiudicazione: string;
  metodologiaRevisione: string;
  splitPayment: boolean;
  docLang: string;
  profilo: string;
  ente: string;
  oggetto: string;
  cup: string;
  cig: string;
  rup: string;
  tecnico: string;
  esecutore: string;
}

export type CambiaValori = (parte: Partial<ValoriAnagrafica>) => void;

export function valoriDaProgetto(p: Project): ValoriAnagrafica {
  return {
    name: p.name ?? '',
    client: p.client ?? '',
    location: p.location ?? '',
    ivaDefault: typeof p.ivaDefault === 'number' ? p.ivaDefault : 22,
    status: p.status ?? 'bozza',
    anticipazionePct: p.anticipazionePct ?? 0,
    pnrr: Boolean(p.pnrr),
    garanziaImporto: p.garanziaImporto ?? 0,
    ritenutaPct: typeof p.ritenutaPct === 'number' ? p.ritenutaPct : null,
    ritenutaRif: p.ritenutaRif ?? '',
    ribassoPct: typeof p.ribassoPct === 'number' ? p.ribassoPct : 0,
    manodoperaSenzaRibasso: Boolean(p.manodoperaSenzaRibasso),
    economiaSpeseGeneraliPct: typeof p.economiaSpeseGeneraliPct === 'number' ? p.economiaSpeseGeneraliPct : 15,
    economiaUtilePct: typeof p.economiaUtilePct === 'number' ? p.economiaUtilePct : 10,
    avvioProcedura: p.avvioProcedura ?? '',
    meseAggiudicazione: p.meseAggiudicazione ?? '',
    metodologiaRevisione: p.metodologiaRevisione || 'B',
    splitPayment: Boolean(p.splitPayment),
    docLang: p.docLang ?? '',
    profilo: p.profilo || 'it',
    ente: p.ente ?? '',
    oggetto: p.oggetto ?? '',
    cup: p.cup ?? '',
    cig: p.cig ?? '',
    rup: p.rup ?? '',
    tecnico: p.tecnico ?? '',
    esecutore: p.esecutore ?? '',
  };
}

const testoONull = (s: string) => s.trim() || null;

/** The whole record, so a save never resets a column the tab does not show just now. */
export function inputDaValori(v: ValoriAnagrafica): ProjectInput {
  return {
    name: v.name.trim(),
    client: testoONull(v.client),
    location: testoONull(v.location),
    ivaDefault: v.ivaDefault,
    status: v.status,
    ente: testoONull(v.ente),
    oggetto: testoONull(v.oggetto),
    cup: testoONull(v.cup),
    cig: testoONull(v.cig),
    rup: testoONull(v.rup),
    tecnico: testoONull(v.tecnico),
    esecutore: testoONull(v.esecutore),
    splitPayment: v.splitPayment,
    docLang: v.docLang || null,
    profilo: v.profilo,
    avvioProcedura: testoONull(v.avvioProcedura),
    meseAggiudicazione: testoONull(v.meseAggiudicazione),
    metodologiaRevisione: v.metodologiaRevisione,
    anticipazionePct: v.anticipazionePct,
    garanziaImporto: v.garanziaImporto,
    pnrr: v.pnrr,
    ritenutaPct: v.ritenutaPct,
    ritenutaRif: testoONull(v.ritenutaRif),
    ribassoPct: v.ribassoPct,
    manodoperaSenzaRibasso: v.manodoperaSenzaRibasso,
    economiaSpeseGeneraliPct: v.economiaSpeseGeneraliPct,
    economiaUtilePct: v.economiaUtilePct,
  };
}

export function valoriUguali(a: ValoriAnagrafica, b: ValoriAnagrafica): boolean {
  return (Object.keys(a) as (keyof ValoriAnagrafica)[]).every((k) => a[k] === b[k]);
}

/** A project is never saved without a name. */
export function salvabile(v: ValoriAnagrafica): boolean {
  return v.name.trim() !== '';
}
