// The cards of the documents tab, in the order the grid shows them. Each subsystem that
// produces documents adds its card component to `CARTE` under its id; the tab draws, in this
// order, the cards that exist and that say they are listed for the project.
import type { FunctionComponent } from 'preact';
import type { Project } from '../../lib/tipi';
import { CartaAttiDl } from './CartaAttiDl';
import { CartaCertificati } from './CartaCertificati';
import { CartaComputoSingolo } from './CartaComputoSingolo';
import { CartaContoFinale } from './CartaContoFinale';
import { CartaCrono } from './CartaCrono';
import { cartaProgetto } from './CartaDocumento';
import { CartaEconomia } from './CartaEconomia';
import { CartaCollaudo, CartaFascicolo } from './CartaFascicoli';
import { CartaFerri } from './CartaFerri';
import { CartaGiornale } from './CartaGiornale';
import { CartaLibretto } from './CartaLibretto';
import { CartaPreventivi } from './CartaPreventivi';
import { CartaRaffronto } from './CartaRaffronto';
import { CartaRelazioni } from './CartaRelazioni';
import { CartaSal } from './CartaSal';
import { CartaSettimanali } from './CartaSettimanali';
import { CartaVisto } from './CartaVisto';
import { DOCUMENTI_PROGETTO, type IdDocumentoProgetto } from './documentiProgetto';

export const ORDINE_CARTE = [
  // the technical reports
  'relazioni',
  // the twelve document cards
  'elencoElaborati',
  'computo',
  'elenco',
  'mdo',
  'sicurezza',
  'materiali',
  'qe',
  'fascicolo-opera',
  'congruita',
  'psc',
  'giustificativi',
  'manutenzione',
  // the cards that list records
  'computoSingolo',
  'ferri',
  'preventivi',
  'raffronto',
  'giornale',
  'settimanali',
  'attidl',
  'economia',
  'libretto',
  'sal',
  'contofinale',
  'crono',
  'fascicolo',
  'collaudo',
  'certificati',
  'visto',
] as const;

export type IdCarta = (typeof ORDINE_CARTE)[number];

export interface PropsCarta {
  progetto: Project;
  /** True while a generate-all run lasts: every card button is disabled. */
  occupato: boolean;
}

/** The twelve document cards, one per row of the project's document table. */
const CARTE_DOCUMENTI = Object.fromEntries(DOCUMENTI_PROGETTO.map((d) => [d.id, cartaProgetto(d)])) as Record<
  IdDocumentoProgetto,
  FunctionComponent<PropsCarta>
>;

/** The card of each id, filled in by the subsystems that own the documents. */
export const CARTE: Partial<Record<IdCarta, FunctionComponent<PropsCarta>>> = {
  relazioni: CartaRelazioni,
  ...CARTE_DOCUMENTI,
  computoSingolo: CartaComputoSingolo,
  ferri: CartaFerri,
  preventivi: CartaPreventivi,
  raffronto: CartaRaffronto,
  giornale: CartaGiornale,
  settimanali: CartaSettimanali,
  attidl: CartaAttiDl,
  economia: CartaEconomia,
  libretto: CartaLibretto,
  sal: CartaSal,
  contofinale: CartaContoFinale,
  crono: CartaCrono,
  fascicolo: CartaFascicolo,
  collaudo: CartaCollaudo,
  certificati: CartaCertificati,
  visto: CartaVisto,
};
