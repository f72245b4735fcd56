// The bill of quantities of the open project. Until the editor comes, a project left without
// any bill says so once loading is over; otherwise the tab shows its title and the bills.
import { VistaInArrivo } from '../../components/VistaInArrivo';
import { useLingua } from '../../hooks/useLingua';
import type { ComputiProgetto } from '../../hooks/useComputiProgetto';
import type { Project } from '../../lib/tipi';
import { ImportaXpweComputo } from '../xpwe/ImportaXpweComputo';

interface Props {
  progetto: Project;
  labelKey: string;
  computi: ComputiProgetto;
}

export function ComputoTab({ progetto, labelKey, computi }: Props) {
  const t = useLingua();
  const { pronti } = computi;
  const elenco = computi.computi.value;
  const barra = (
    <div class="riga-azioni computi-barra">
      <ImportaXpweComputo progetto={progetto} computi={computi} />
    </div>
  );
  if (pronti.value && elenco.length === 0) {
    return (
      <section class="card vuoto-centrato">
        <p>{t('prog.editor.vuoto')}</p>
        {barra}
      </section>
    );
  }
  return (
    <>
      <VistaInArrivo chiaveTitolo={labelKey} />
      <section class="card computi-elenco">
        {barra}
        <ul>
          {elenco.map((c) => (
            <li key={c.id} class={c.id === computi.selezionato.value ? 'selezionato' : undefined} data-id={c.id}>
              {c.id === computi.selezionato.value ? <strong>{c.titolo}</strong> : c.titolo}
            </li>
          ))}
        </ul>
      </section>
    </>
  );
}
