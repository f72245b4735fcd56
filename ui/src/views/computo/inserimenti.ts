// Where the bill editor plugs in the two pickers that other views own: the price-list item
// search panel (`VociSearchPanel`) and the analysis list (`AnalisiPickDialog`). Each slot holds
// the component; while a slot is empty the editor shows no search results and the analysis
// button opens nothing. Filling a slot is one import and one assignment here.
import type { ComponentType } from 'preact';
import { VociSearchPanel } from '../../components/ricerca/VociSearchPanel';
import type { RigaComputo } from '../../lib/tipi';
import { AnalisiPickDialog } from '../analisi/AnalisiPickDialog';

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
  computoId: string;
  /** The project's VAT rate, given to the new row. */
  ivaDefault: number;
  /** The editor's active chapter; null keeps the chapter the program gives the row. */
  capitoloAttivo: string | null;
  /** Takes the new row, to append it to the bill on screen. */
  onInserita: (riga: RigaComputo) => void;
  onClose: () => void;
}

/** The item search panel of the price-list views, when built. */
export const VociSearchPanelSlot: ComponentType<PropsVociSearchPanel> | null = VociSearchPanel;

/** The analysis list of the analysis views, when built. */
export const AnalisiPickDialogSlot: ComponentType<PropsAnalisiPickDialog> | null = AnalisiPickDialog;
