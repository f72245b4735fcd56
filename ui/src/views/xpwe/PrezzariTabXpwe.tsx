// The price-lists tab until its own view comes: the title, the XPWE import and the names of
// every price list, reloaded after an import.
import { VistaInArrivo } from '../../components/VistaInArrivo';
import { UiApi } from '../../lib/api';
import type { PrezzariProgetto } from '../../hooks/usePrezzariProgetto';
import { ImportaXpwePrezzario } from './ImportaXpwePrezzario';

interface Props {
  labelKey: string;
  prezzari: PrezzariProgetto;
}

export function PrezzariTabXpwe({ labelKey, prezzari }: Props) {
  const ricarica = async () => {
    prezzari.tutti.value = await UiApi.listPrezzari();
  };
  return (
    <>
      <VistaInArrivo chiaveTitolo={labelKey} />
      <section class="card prezzari-elenco">
        <div class="riga-azioni">
          <ImportaXpwePrezzario onImported={() => void ricarica()} />
        </div>
        <ul>
          {prezzari.tutti.value.map((p) => (
            <li key={p.id} data-id={p.id}>
              {p.nome} ({p.vociCount})
            </li>
          ))}
        </ul>
      </section>
    </>
  );
}
