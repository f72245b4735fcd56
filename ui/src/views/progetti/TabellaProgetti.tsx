import { useLingua } from '../../hooks/useLingua';
import type { Project } from '../../lib/tipi';
import type { FiltroProgetti } from './filtro';
import { RigaProgetto } from './RigaProgetto';
import type { AzioniProgetto } from './useAzioniProgetto';

interface Props {
  righe: Project[];
  caricamento: boolean;
  filtro: FiltroProgetti;
  azioni: AzioniProgetto;
  onApri: (p: Project) => void;
}

const COLONNE = ['home.col.nome', 'home.col.cliente', 'home.col.ubicazione', 'home.col.stato', 'home.col.agg'];

/** The projects shown, or what stands in their place while loading or when there are none. */
export function TabellaProgetti({ righe, caricamento, filtro, azioni, onApri }: Props) {
  const t = useLingua();
  if (caricamento) return <div class="prj-vuoto">{t('home.caricamento')}</div>;
  if (righe.length === 0) {
    return filtro === 'archiviati' ? (
      <div class="prj-vuoto">{t('home.vuoto.archiviati')}</div>
    ) : (
      <div class="prj-vuoto">
        <p>{t('home.vuoto')}</p>
        <button type="button" class="btn" name="creaEsempio" onClick={() => void azioni.esempio()}>
          {t('home.esempio')}
        </button>
      </div>
    );
  }
  return (
    <div class="prj-tabella-box">
      <table class="prj-tabella">
        <thead>
          <tr>
            <th class="prj-col-icona" />
            {COLONNE.map((k) => (
              <th key={k}>{t(k)}</th>
            ))}
            <th class="prj-azioni" />
          </tr>
        </thead>
        <tbody>
          {righe.map((p) => (
            <RigaProgetto key={p.id} progetto={p} azioni={azioni} onApri={onApri} />
          ))}
        </tbody>
      </table>
    </div>
  );
}
