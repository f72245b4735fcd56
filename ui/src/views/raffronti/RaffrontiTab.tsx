// The project tab "Raffronti": a toolbar of two buttons switches between the comparison of two
// bills and the comparison of competing offers; the active one has the primary style. With fewer
// than two bills there is nothing to compare: the tab shows only how to get there.
import { useSignal } from '@preact/signals';
import type { PropsScheda } from '../../frame/schede';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import type { Computo } from '../../lib/tipi';
import { ConfrontoPreventiviPanel } from './ConfrontoPreventiviPanel';
import { RaffrontoComputi } from './RaffrontoComputi';

type VistaRaffronti = 'varianti' | 'imprese';

export function RaffrontiTab({ progetto }: PropsScheda) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const vista = useSignal<VistaRaffronti>('varianti');
  const computi = useSignal<Computo[] | null>(null);
  const computoA = useSignal<string | null>(null);
  const computoB = useSignal<string | null>(null);

  // A choice still in the list survives it; otherwise A takes the first bill and B the second,
  // else the first. A failing list keeps the previous one (at first, the empty state).
  useCaricamento(
    () => UiApi.listComputi(progetto.id),
    {
      applica: (elenco) => {
        const tiene = (id: string | null) => (elenco.some((c) => c.id === id) ? id : null);
        computi.value = elenco;
        computoA.value = tiene(computoA.value) ?? elenco[0]?.id ?? null;
        computoB.value = tiene(computoB.value) ?? (elenco[1] ?? elenco[0])?.id ?? null;
      },
      errore: (messaggio) => {
        computi.value ??= [];
        erroreToast(messaggio);
      },
    },
    [progetto.id],
  );

  if (computi.value === null) return <div class="raffronti" />;
  if (computi.value.length < 2)
    return (
      <div class="raffronti">
        <section class="card raffronti-vuoto">
          <p class="nota">
            {t('raff.vuoto.pre')}
            <strong>{t('raff.vuoto.b')}</strong>
            {t('raff.vuoto.post')}
            <br />
            {t('raff.vuoto.crea')}
          </p>
        </section>
      </div>
    );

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
        <RaffrontoComputi
          projectId={progetto.id}
          computi={computi.value}
          computoA={computoA.value}
          computoB={computoB.value}
          scegliA={(id) => (computoA.value = id)}
          scegliB={(id) => (computoB.value = id)}
        />
      ) : (
        <ConfrontoPreventiviPanel progetto={progetto} />
      )}
    </div>
  );
}
