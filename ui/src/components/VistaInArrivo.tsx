import { useLingua } from '../hooks/useLingua';

/** A view whose content comes with its own part of the program: for now its title only. */
export function VistaInArrivo({ chiaveTitolo }: { chiaveTitolo: string }) {
  const t = useLingua();
  return (
    <section class="card vista-in-arrivo" data-vista={chiaveTitolo}>
      <h2 class="card-titolo">{t(chiaveTitolo)}</h2>
    </section>
  );
}
