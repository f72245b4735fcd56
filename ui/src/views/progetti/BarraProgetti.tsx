import { useLingua } from '../../hooks/useLingua';
import { FILTRI, type FiltroProgetti } from './filtro';

interface Props {
  cerca: string;
  filtro: FiltroProgetti;
  onCerca: (testo: string) => void;
  onFiltro: (filtro: FiltroProgetti) => void;
  onImporta: () => void;
  onNuovo: () => void;
}

/** Search, the three filters, import and the new-project button, left to right. */
export function BarraProgetti({ cerca, filtro, onCerca, onFiltro, onImporta, onNuovo }: Props) {
  const t = useLingua();
  return (
    <div class="prj-barra">
      <input
        type="search"
        name="cercaProgetti"
        class="prj-cerca"
        placeholder={t('home.cerca')}
        value={cerca}
        onInput={(e) => onCerca(e.currentTarget.value)}
      />
      <div class="prj-filtri" role="group">
        {FILTRI.map((f) => (
          <button
            key={f}
            type="button"
            class={`prj-filtro ${f === filtro ? 'attivo' : ''}`}
            data-filtro={f}
            aria-pressed={f === filtro}
            onClick={() => onFiltro(f)}
          >
            {t(`home.filtro.${f}`)}
          </button>
        ))}
      </div>
      <span class="spazio" />
      <button type="button" class="btn" name="importaBackup" title={t('home.importa.tit')} onClick={onImporta}>
        {t('home.importa')}
      </button>
      <button type="button" class="btn btn-primary" name="nuovoProgetto" onClick={onNuovo}>
        {t('home.nuovo')}
      </button>
    </div>
  );
}
