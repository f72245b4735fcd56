import { DropdownMenu } from '../../components/DropdownMenu';
import { StatusPill } from '../../components/StatusPill';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import type { Project } from '../../lib/tipi';
import { IconaCartella } from './IconaCartella';
import type { AzioniProgetto } from './useAzioniProgetto';

interface Props {
  progetto: Project;
  azioni: AzioniProgetto;
  onApri: (p: Project) => void;
}

/** One project: a click anywhere but on its actions opens it on its bill. */
export function RigaProgetto({ progetto: p, azioni, onApri }: Props) {
  const t = useLingua();
  return (
    <tr class={`prj-riga ${p.archived ? 'archiviato' : ''}`} data-progetto={p.id} onClick={() => onApri(p)}>
      <td class="prj-col-icona">
        <IconaCartella />
      </td>
      <td class="prj-nome">{p.name}</td>
      <td>{p.client || '—'}</td>
      <td>{p.location || '—'}</td>
      <td>
        <StatusPill stato={p.status} />
      </td>
      <td class="prj-data">{UiFormat.date(p.updatedAt)}</td>
      <td class="prj-azioni" onClick={(e) => e.stopPropagation()}>
        <div class="prj-azioni-box">
          <button type="button" class="btn btn-primary btn-sm" name="apri" onClick={() => onApri(p)}>
            {t('home.apri')}
          </button>
          <DropdownMenu
            etichetta="···"
            voci={[
              { etichetta: t('com.duplica'), azione: () => void azioni.duplica(p) },
              { etichetta: t('home.backup'), azione: () => void azioni.backup(p) },
              {
                etichetta: t(p.archived ? 'home.ripristina' : 'home.archivia'),
                azione: () => void azioni.archiviaORipristina(p),
              },
              { separatore: true },
              { etichetta: t('com.elimina'), azione: () => void azioni.elimina(p), pericolo: true },
            ]}
          />
        </div>
      </td>
    </tr>
  );
}
