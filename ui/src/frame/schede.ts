// The project's tabs, one row each in the order of the navigation bar: the key kept in
// `scheda`, the title's text key, the section switch that hides it (none: always there) and
// the view drawn as its content. A tab the Italian profile alone uses is hidden for other
// profiles besides (stores/profilo). A new tab is one more row.
import type { ComponentType } from 'preact';
import type { ComputiProgetto } from '../hooks/useComputiProgetto';
import type { PrezzariProgetto } from '../hooks/usePrezzariProgetto';
import type { Project } from '../lib/tipi';
import { profiloMostraScheda } from '../stores/profilo';
import { sezioneVisibile, type IdSezione, type Sezioni } from '../stores/sezioni';
import { AllegatiTab } from '../views/allegati/AllegatiTab';
import { AnagraficaTab } from '../views/anagrafica/AnagraficaTab';
import { ComputoTab } from '../views/computo/ComputoTab';
import { ContabilitaTab } from '../views/contabilita/ContabilitaTab';
import { CronoTab } from '../views/crono/CronoTab';
import { DetrazioneTab } from '../views/detrazione/DetrazioneTab';
import { DlTab } from '../views/dl/DlTab';
import { RupTab } from '../views/dl/RupTab';
import { DocumentiTab } from '../views/documenti/DocumentiTab';
import { EconomiaTab } from '../views/economia/EconomiaTab';
import { FerriTab } from '../views/ferri/FerriTab';
import { ManutenzioneTab } from '../views/manutenzione/ManutenzioneTab';
import { PreventiviTab } from '../views/preventivi/PreventiviTab';
import { ProjectPrezzariTab } from '../views/prezzari/ProjectPrezzariTab';
import { QuadroEconomicoTab } from '../views/qe/QuadroEconomicoTab';
import { RaffrontiTab } from '../views/raffronti/RaffrontiTab';
import { RelazioniTab } from '../views/relazioni/RelazioniTab';
import { RipartoTab } from '../views/riparto/RipartoTab';
import { SubappaltiTab } from '../views/subappalti/SubappaltiTab';

/** What the open project hands to the content of every tab; each tab takes the part it needs. */
export interface PropsScheda {
  progetto: Project;
  /** The tab's own title key. */
  labelKey: string;
  /** Receives the project as stored after a tab has saved it. */
  onSalvato: (progetto: Project) => void;
  /** The project's bills, loaded once per opening. */
  computi: ComputiProgetto;
  /** Every price list and the project's chosen ones, loaded once per opening. */
  prezzari: PrezzariProgetto;
}

export interface RigaScheda<K extends string = string> {
  key: K;
  labelKey: string;
  section: IdSezione | null;
  component: ComponentType<PropsScheda>;
}

export const SCHEDE = [
  { key: 'anagrafica', labelKey: 'scheda.anagrafica', section: null, component: AnagraficaTab },
  { key: 'relazioni', labelKey: 'scheda.relazioni', section: 'relazioni', component: RelazioniTab },
  { key: 'prezzari', labelKey: 'scheda.prezzari', section: null, component: ProjectPrezzariTab },
  { key: 'computo', labelKey: 'scheda.computo', section: null, component: ComputoTab },
  { key: 'qe', labelKey: 'scheda.qe', section: 'qe', component: QuadroEconomicoTab },
  { key: 'preventivo', labelKey: 'scheda.preventivo', section: 'preventivo', component: PreventiviTab },
  { key: 'raffronti', labelKey: 'scheda.raffronti', section: 'raffronti', component: RaffrontiTab },
  { key: 'ferri', labelKey: 'scheda.ferri', section: 'ferri', component: FerriTab },
  { key: 'crono', labelKey: 'scheda.crono', section: 'crono', component: CronoTab },
  { key: 'manutenzione', labelKey: 'scheda.manutenzione', section: 'manutenzione', component: ManutenzioneTab },
  { key: 'contabilita', labelKey: 'scheda.contabilita', section: 'contabilita', component: ContabilitaTab },
  { key: 'dl', labelKey: 'scheda.dl', section: 'dl', component: DlTab },
  { key: 'rup', labelKey: 'scheda.rup', section: 'rup', component: RupTab },
  { key: 'economia', labelKey: 'scheda.economia', section: 'economia', component: EconomiaTab },
  { key: 'subappalti', labelKey: 'scheda.subappalti', section: 'subappalti', component: SubappaltiTab },
  { key: 'riparto', labelKey: 'scheda.riparto', section: 'riparto', component: RipartoTab },
  { key: 'detrazione', labelKey: 'scheda.detrazione', section: 'detrazione', component: DetrazioneTab },
  { key: 'elaborati', labelKey: 'scheda.elaborati', section: null, component: DocumentiTab },
  { key: 'allegati', labelKey: 'scheda.allegati', section: 'allegati', component: AllegatiTab },
] as const satisfies readonly RigaScheda[];

export type IdScheda = (typeof SCHEDE)[number]['key'];

/** The row of tab `id`. */
export function rigaScheda(id: IdScheda): RigaScheda<IdScheda> {
  return SCHEDE.find((s) => s.key === id)!;
}

/** The tabs a project of `profilo` shows under the switches `sezioni`, in order. */
export function schedeVisibili(sezioni: Sezioni, profilo: string | null | undefined): RigaScheda<IdScheda>[] {
  return SCHEDE.filter(
    (s) => (s.section === null || sezioneVisibile(sezioni, s.section)) && profiloMostraScheda(profilo, s.key),
  );
}
