// A collapsible side panel with a rail of icons. Its open state survives restarts; with
// sections, the rail switches between them and pressing the shown one closes the panel.
import type { ComponentChildren } from 'preact';
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { useLingua } from '../hooks/useLingua';
import { usePannelloAperto } from '../hooks/usePannelloAperto';
import { useRitornoFocus } from '../hooks/useRitornoFocus';

export interface SezionePannello {
  id: string;
  titolo: string;
  icona: string;
  contenuto: ComponentChildren;
}

interface Props {
  nome: string;
  titolo?: string;
  icona?: string;
  apertoPredef?: boolean;
  sezioni?: SezionePannello[];
  /** The section shown, when the view holds it; else the panel holds its own. */
  attiva?: string;
  onAttiva?: (id: string) => void;
  children?: ComponentChildren;
}

export function CtxPanel({ nome, titolo, icona = '▤', apertoPredef = true, sezioni, attiva, onAttiva, children }: Props) {
  const t = useLingua();
  const [aperto, setAperto] = usePannelloAperto(nome, apertoPredef);
  const propria = useSignal(sezioni?.[0]?.id ?? '');
  const idAttivo = attiva ?? propria.value;
  const sezione = sezioni?.find((s) => s.id === idAttivo) ?? sezioni?.[0];
  const rotaia = useRef<HTMLElement>(null);
  // Closed from its own head, the panel gives the focus back to the rail button that opened it.
  useRitornoFocus(aperto.value, () => rotaia.current?.querySelector<HTMLElement>('button'));

  function scegli(id: string) {
    if (aperto.value && sezione?.id === id) {
      setAperto(false);
      return;
    }
    propria.value = id;
    onAttiva?.(id);
    setAperto(true);
  }

  return (
    <aside class={`ctx ${aperto.value ? 'ctx-aperto' : ''}`}>
      {aperto.value && (
        <div class="ctx-corpo">
          <div class="ctx-testa">
            <span>{sezione?.titolo ?? titolo}</span>
            <button type="button" class="ctx-chiudi" title={t('com.chiudi')} onClick={() => setAperto(false)}>
              ▸
            </button>
          </div>
          <div class="ctx-contenuto">{sezione ? sezione.contenuto : children}</div>
        </div>
      )}
      <nav class="ctx-rotaia" ref={rotaia}>
        {sezioni ? (
          sezioni.map((s) => (
            <button
              type="button"
              key={s.id}
              class={`ctx-icona ${aperto.value && s.id === sezione?.id ? 'attiva' : ''}`}
              title={s.titolo}
              onClick={() => scegli(s.id)}
            >
              {s.icona}
            </button>
          ))
        ) : (
          <button
            type="button"
            class={`ctx-icona ${aperto.value ? 'attiva' : ''}`}
            title={aperto.value ? t('comp.ctx.chiudiPannello') : titolo}
            onClick={() => setAperto(!aperto.value)}
          >
            {icona}
          </button>
        )}
      </nav>
    </aside>
  );
}
