import { pezziEvidenziati } from '../../lib/ricercaVoci';

/** `testo` with the pieces matching `termini` marked. */
export function Evidenzia({ testo, termini }: { testo: string; termini: readonly string[] }) {
  return (
    <>
      {pezziEvidenziati(testo, termini).map((p, i) => (p.segnato ? <mark key={i}>{p.testo}</mark> : p.testo))}
    </>
  );
}
