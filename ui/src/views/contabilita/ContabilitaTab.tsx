// The project's accounting tab: the bill whose works are accounted, its mode (progress
// statements or simplified accounting) and, in statement mode, the SALs of that bill. The tab
// reads the bills itself, so a bill added elsewhere shows up at every visit. It opens on the bill
// the user last kept accounts on (remembered per project in the web view's storage); without
// that, on the first bill that has SALs, else on the first bill.
import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { leggi, scrivi } from '../../lib/archivio';
import { calcImportoQuantita, sommaImporti } from '../../lib/numeri';
import type { Computo, Project } from '../../lib/tipi';
import { LibrettoView } from './LibrettoView';
import { PannelloFatture } from './PannelloFatture';
import { SalList } from './SalList';
import './contabilita.css';

/** The local-storage key of the bill last chosen in a project's accounting tab. */
const chiaveComputo = (progettoId: string) => `tarvomelin.contabilita.${progettoId}`;

/** The bill to open on: the remembered one, else the first with SALs, else the first. */
async function computoIniziale(progettoId: string, elenco: Computo[]): Promise<string | null> {
  const ricordato = leggi(chiaveComputo(progettoId));
  if (elenco.some((c) => c.id === ricordato)) return ricordato;
  if (elenco.length > 1) {
    for (const c of elenco) {
      try {
        if ((await UiApi.listSal(c.id)).length > 0) return c.id;
      } catch {
        // A bill whose SALs cannot be read is not the one to open on.
      }
    }
  }
  return elenco[0]?.id ?? null;
}

/** Below this bill amount (euro) simplified accounting is allowed. */
const SOGLIA_SEMPLIFICATA = 40_000;

export function ContabilitaTab({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const computi = useSignal<Computo[]>([]);
  const scelto = useSignal<string | null>(null);
  const pronti = useSignal(false);

  // A failed load shows its error toast and nothing else: not the words for a project without bills.
  useCaricamento(async () => {
    const elenco = await UiApi.listComputi(progetto.id);
    const iniziale = elenco.some((c) => c.id === scelto.peek()) ? scelto.peek() : await computoIniziale(progetto.id, elenco);
    return { elenco, iniziale };
  }, {
    applica: ({ elenco, iniziale }) => {
      computi.value = elenco;
      scelto.value = iniziale;
      pronti.value = true;
    },
  }, [progetto.id]);

  const scegli = (id: string) => {
    scelto.value = id;
    scrivi(chiaveComputo(progetto.id), id);
  };

  if (!pronti.value) return null;
  if (computi.value.length === 0) {
    return (
      <section class="card vuoto-centrato">
        <p>{t('cont.vuoto')}</p>
      </section>
    );
  }
  const computo = computi.value.find((c) => c.id === scelto.value) ?? computi.value[0]!;

  return (
    <div class="contabilita">
      <div class="cont-barra">
        {computi.value.length > 1 && (
          <label class="cont-scelta">
            <span>{t('cont.computoRif')}</span>
            <select value={computo.id} onChange={(e) => scegli(e.currentTarget.value)}>
              {computi.value.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.titolo}
                </option>
              ))}
            </select>
          </label>
        )}
        <span class="nota">{t('cont.stampaNota')}</span>
      </div>
      <BloccoComputo
        key={computo.id}
        progetto={progetto}
        computo={computo}
        onAggiornato={(nuovo) => (computi.value = computi.value.map((c) => (c.id === nuovo.id ? nuovo : c)))}
      />
    </div>
  );
}

interface PropsBlocco {
  progetto: Project;
  computo: Computo;
  onAggiornato: (computo: Computo) => void;
}

/** One bill: its amount, the two mode buttons and the view of the chosen mode. */
function BloccoComputo({ progetto, computo, onAggiornato }: PropsBlocco) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const importo = useSignal(0);
  // The measurements book is a view beside the two modes: it changes no setting of the bill.
  const libretto = useSignal(false);

  useCaricamento(() => UiApi.listRighe(computo.id), {
    applica: (righe) => (importo.value = sommaImporti(righe.map((r) => calcImportoQuantita(r.qty, r.prezzoUnitario)))),
    errore: () => (importo.value = 0),
  }, [computo.id]);

  const semplificata = computo.semplificata === true;
  const scegli = async (valore: boolean) => {
    try {
      await UiApi.setComputoSemplificata(computo.id, valore);
      onAggiornato({ ...computo, semplificata: valore });
    } catch (e) {
      erroreToast(e);
    }
  };
  const modo = (attivo: boolean, valore: boolean, testo: string, titolo?: string) => (
    <button
      type="button"
      class={`btn btn-sm ${attivo ? 'btn-primary' : 'btn-ghost'}`}
      aria-pressed={attivo}
      title={titolo}
      onClick={() => {
        libretto.value = false;
        void scegli(valore);
      }}
    >
      {testo}
    </button>
  );

  return (
    <>
      <div class="cont-modi">
        {modo(!semplificata && !libretto.value, false, t('cont.tab.sal'))}
        {modo(semplificata && !libretto.value, true, t('cont.tab.semplificata'), t('cont.semplificata.tit'))}
        <button
          type="button"
          class={`btn btn-sm ${libretto.value ? 'btn-primary' : 'btn-ghost'}`}
          aria-pressed={libretto.value}
          onClick={() => (libretto.value = true)}
        >
          {t('cont.tab.libretto')}
        </button>
        {!semplificata && importo.value > 0 && importo.value < SOGLIA_SEMPLIFICATA && (
          <span class="nota">{t('cont.sottoSoglia')}</span>
        )}
      </div>
      {libretto.value ? (
        <LibrettoView computo={computo} />
      ) : semplificata ? (
        <PannelloFatture computo={computo} importoComputo={importo.value} />
      ) : (
        <SalList progetto={progetto} computo={computo} />
      )}
    </>
  );
}
