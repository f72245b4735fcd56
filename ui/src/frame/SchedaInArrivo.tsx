import { VistaInArrivo } from '../components/VistaInArrivo';

/** A project tab whose content comes with its own part of the program: for now its title only. */
export function SchedaInArrivo({ labelKey }: { labelKey: string }) {
  return <VistaInArrivo chiaveTitolo={labelKey} />;
}
