// The cards of the documents tab, in the order the grid shows them. Each subsystem that
// produces documents adds its card component to `CARTE` under its id; the tab draws, in this
// order, the cards that exist and that say they are listed for the project.
import type { FunctionComponent } from 'preact';
import type { Project } from '../../lib/tipi';
import { CartaAttiDl } from './CartaAttiDl';
import { CartaCertificati } from './CartaCertificati';
import { CartaContoFinale } from './CartaContoFinale';
import { CartaSal } from './CartaSal';
import { CartaSettimanali } from './CartaSettimanali';
import { CartaComputo } from './CartaComputo';
import { CartaCongruita } from './CartaCongruita';
import { CartaComputoSingolo } from './CartaComputoSingolo';
import { CartaCrono } from './CartaCrono';
import { CartaEconomia } from './CartaEconomia';
import { CartaFerri } from './CartaFerri';
import { CartaGiornale } from './CartaGiornale';
import { CartaLibretto } from './CartaLibretto';
import { CartaRaffronto } from './CartaRaffronto';
import { CartaRelazioni } from './CartaRelazioni';
import { CartaPreventivi } from './CartaPreventivi';
import { CartaPsc } from './CartaPsc';
import { CartaCollaudo, CartaFascicolo } from './CartaFascicoli';
import { CartaFascicoloOpera, CartaManutenzione } from './CarteManutenzione';
import { CartaVisto } from './CartaVisto';
import {
  CartaElencoElaborati,
  CartaElencoPrezzi,
  CartaGiustificativi,
  CartaIncidenzaMdo,
  CartaIncidenzaSicurezza,
  CartaMateriali,
  CartaQuadroEconomico,
} from './CarteStime';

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

/** The card of each id, filled in by the subsystems that own the documents. */
export const CARTE: Partial<Record<IdCarta, FunctionComponent<PropsCarta>>> = {
  elencoElaborati: CartaElencoElaborati,
  relazioni: CartaRelazioni,
  computo: CartaComputo,
  elenco: CartaElencoPrezzi,
  mdo: CartaIncidenzaMdo,
  sicurezza: CartaIncidenzaSicurezza,
  materiali: CartaMateriali,
  qe: CartaQuadroEconomico,
  'fascicolo-opera': CartaFascicoloOpera,
  congruita: CartaCongruita,
  psc: CartaPsc,
  giustificativi: CartaGiustificativi,
  manutenzione: CartaManutenzione,
  sal: CartaSal,
  contofinale: CartaContoFinale,
  crono: CartaCrono,
  computoSingolo: CartaComputoSingolo,
  ferri: CartaFerri,
  raffronto: CartaRaffronto,
  settimanali: CartaSettimanali,
  giornale: CartaGiornale,
  attidl: CartaAttiDl,
  preventivi: CartaPreventivi,
  economia: CartaEconomia,
  libretto: CartaLibretto,
  fascicolo: CartaFascicolo,
  collaudo: CartaCollaudo,
  certificati: CartaCertificati,
  visto: CartaVisto,
};
