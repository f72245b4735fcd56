// The project's tabs in the order of the navigation bar. A tab with a switch exists only while
// its section is on; a gated tab only for projects of the Italian profile.
import { profiloMostraScheda } from '../stores/profilo';
import { sezioneVisibile, type Sezioni } from '../stores/sezioni';

export const SCHEDE = [
  { id: 'anagrafica', interruttore: false },
  { id: 'relazioni', interruttore: true },
  { id: 'prezzari', interruttore: false },
  { id: 'computo', interruttore: false },
  { id: 'qe', interruttore: true },
  { id: 'preventivo', interruttore: true },
  { id: 'raffronti', interruttore: true },
  { id: 'ferri', interruttore: true },
  { id: 'crono', interruttore: true },
  { id: 'manutenzione', interruttore: true },
  { id: 'contabilita', interruttore: true },
  { id: 'dl', interruttore: true },
  { id: 'rup', interruttore: true },
  { id: 'economia', interruttore: true },
  { id: 'subappalti', interruttore: true },
  { id: 'riparto', interruttore: true },
  { id: 'detrazione', interruttore: true },
  { id: 'elaborati', interruttore: false },
  { id: 'allegati', interruttore: true },
] as const;

export type IdScheda = (typeof SCHEDE)[number]['id'];

/** The tabs a project of `profilo` shows under the switches `sezioni`, in order. */
export function schedeVisibili(sezioni: Sezioni, profilo: string | null | undefined): IdScheda[] {
  return SCHEDE.filter(
    (s) => (!s.interruttore || sezioneVisibile(sezioni, s.id)) && profiloMostraScheda(profilo, s.id),
  ).map((s) => s.id);
}
