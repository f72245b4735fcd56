// The project tab "Raffronti": a toolbar of two buttons switches between the comparison of two
// bills and the comparison of competing offers; the active one has the primary style.
import { useSignal } from '@preact/signals';
import { VistaInArrivo } from '../../components/VistaInArrivo';
import type { PropsScheda } from '../../frame/schede';
import { useLingua } from '../../hooks/useLingua';
import { ConfrontoPreventiviPanel } from './ConfrontoPreventiviPanel';

type VistaRaffronti = 'varianti' | 'imprese';

export function RaffrontiTab({ progetto }: PropsScheda) {
  const t = useLingua();
  const vista = useSignal<VistaRaffronti>('varianti');
  const bottone = (chi: VistaRaffronti, chiave: string) => (
    <button
      type="button"
      class={`btn btn-sm${vista.value === chi ? ' btn-primary' : ''}`}
      name={`raffronti-${chi}`}
      aria-pressed={vista.value === chi}
      onClick={() => (vista.value = chi)}
    >
      {t(chiave)}
    </button>
  );
  return (
    <div class="raffronti">
      <div class="barra-strumenti riga-bottoni">
        {bottone('varianti', 'raff.vista.varianti')}
        {bottone('imprese', 'conf.tit')}
      </div>
      {vista.value === 'varianti' ? (
        <VistaInArrivo chiaveTitolo="raff.vista.varianti" />
      ) : (
        <ConfrontoPreventiviPanel progetto={progetto} />
      )}
    </div>
  );
}
