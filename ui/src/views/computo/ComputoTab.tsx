// The bill of quantities of the open project. Until the editor comes, a project left without
// any bill says so once loading is over; otherwise the tab shows its title.
import { VistaInArrivo } from '../../components/VistaInArrivo';
import { useLingua } from '../../hooks/useLingua';
import type { ComputiProgetto } from '../../hooks/useComputiProgetto';

interface Props {
  labelKey: string;
  computi: ComputiProgetto;
}

export function ComputoTab({ labelKey, computi: { computi, pronti } }: Props) {
  const t = useLingua();
  if (pronti.value && computi.value.length === 0) {
    return (
      <section class="card vuoto-centrato">
        <p>{t('prog.editor.vuoto')}</p>
      </section>
    );
  }
  return <VistaInArrivo chiaveTitolo={labelKey} />;
}
