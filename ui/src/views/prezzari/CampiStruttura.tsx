// The wizard's fields for how a list spreads its items over rows: the structure, and for a
// hierarchical list the levels of headings that name chapters. A mapping without them (a profile
// saved before they existed) shows one item per row and one level.
import { useLingua } from '../../hooks/useLingua';
import { livelliCapitolo, STRUTTURE, type ColumnMapping, type StrutturaRighe } from '../../lib/importPrezzario';

export interface PropsCampiStruttura {
  mappa: ColumnMapping;
  onChange: (m: Partial<Pick<ColumnMapping, 'struttura' | 'livelliCapitolo' | 'articoliPerRighe'>>) => void;
}

export function CampiStruttura({ mappa, onChange }: PropsCampiStruttura) {
  const t = useLingua();
  const struttura = mappa.struttura ?? 'righe';
  return (
    <>
      <label class="campo imp-struttura">
        <span>{t('imp.map.struttura')}</span>
        <select name="struttura" value={struttura} onChange={(e) =>
            // A structure chosen by hand reads every row as that structure says: a text alone is an
            // item of its own, not the heading the proposal took it for.
            onChange({ struttura: e.currentTarget.value as StrutturaRighe, articoliPerRighe: false })
          }
        >
          {STRUTTURE.map((s) => (
            <option key={s} value={s}>
              {t(`imp.map.struttura.${s}`)}
            </option>
          ))}
        </select>
      </label>
      {struttura === 'gerarchica' && (
        <label class="campo">
          <span>{t('imp.map.livelli')}</span>
          <input
            type="number"
            name="livelliCapitolo"
            min={1}
            value={mappa.livelliCapitolo ?? 1}
            onInput={(e) => onChange({ livelliCapitolo: livelliCapitolo(e.currentTarget.value) })}
          />
        </label>
      )}
    </>
  );
}
