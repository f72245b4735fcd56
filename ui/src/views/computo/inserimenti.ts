// Where the bill editor plugs in the two pickers that other views own: the price-list item
// search panel (`VociSearchPanel`) and the analysis list (`AnalisiPickDialog`). Each slot holds
// the component once it exists; while a slot is empty the editor shows no search results and
// the analysis button only reads the list. Filling a slot is one import and one assignment here.
import type { ComponentType } from 'preact';
import { VociSearchPanel } from '../../components/ricerca/VociSearchPanel';
import type { Analisi } from '../../lib/tipi';

/** A price-list item as the search panel hands it over for insertion. */
export interface VoceDaInserire {
  id: string;
  codice: string | null;
  descrizione: string;
  um: string | null;
  prezzo: number;
  incidenzaMdo?: number | null;
}

export interface PropsVociSearchPanel {
  projectId: string;
  onInserisci: (voce: VoceDaInserire) => void;
}

export interface PropsAnalisiPickDialog {
  analisi: Analisi[];
  onScegli: (analisi: Analisi) => void;
  onClose: () => void;
}

/** The item search panel of the price-list views, when built. */
export const VociSearchPanelSlot: ComponentType<PropsVociSearchPanel> | null = VociSearchPanel;

/** The analysis list of the analysis views, when built. */
export const AnalisiPickDialogSlot: ComponentType<PropsAnalisiPickDialog> | null = null;
