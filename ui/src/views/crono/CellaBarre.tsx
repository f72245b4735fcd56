// The bar cell of one schedule line: the suspension strips, the contract-end line and the bar,
// placed on the scale by the dates of the reading.
import { useLingua } from '../../hooks/useLingua';
import type { CronoLettura, RigaCronoVista } from '../../lib/tipi';
import { posizioneData } from './posizioni';

const MIN_SOSPENSIONE = 0.4;
const MIN_BARRA = 0.5;

export function CellaBarre({ crono, riga }: { crono: CronoLettura; riga: RigaCronoVista }) {
  const t = useLingua();
  const pos = (data: string | null) => posizioneData(data, crono.periodi);
  const termine = pos(crono.termine);
  const inizio = pos(riga.inizio);
  const fine = pos(riga.fine);
  const classeBarra = riga.capitolo ? 'crono-bar crono-bar-capitolo' : `crono-bar${riga.oltreTermine ? ' crono-bar-oltre' : ''}`;
  return (
    <td class="crono-scala-cella">
      <div class="crono-scala-traccia">
        {crono.sospensioni.map((s, i) => {
          const dal = pos(s.dal);
          const al = pos(s.al);
          if (dal === null || al === null) return null;
          return (
            <span
              key={i}
              class="crono-sosp"
              title={t('crono.sospensione')}
              style={{ left: `${dal}%`, width: `${Math.max(al - dal, MIN_SOSPENSIONE)}%` }}
            />
          );
        })}
        {termine !== null && <span class="crono-termine" title={t('crono.termine')} style={{ left: `${termine}%` }} />}
        {inizio !== null && fine !== null && (
          <span class={classeBarra} style={{ left: `${inizio}%`, width: `${Math.max(fine - inizio, MIN_BARRA)}%` }} />
        )}
      </div>
    </td>
  );
}
