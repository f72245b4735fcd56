// The project's reports tab: the list of reports (new, from a template, delete) in the side
// panel, and the selected report in a rich-text sheet shaped like A4 pages that saves by itself.
import { type Signal, useSignal } from '@preact/signals';
import { useEditorRicco } from '../../components/editor/useEditorRicco';
import type { PropsScheda } from '../../frame/schede';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { testiDocumentoPronti } from '../../lib/testiDocumento';
import type { Project, Relazione } from '../../lib/tipi';
import { CLASSE_SPAZIATORE } from './impaginazione';
import { type ElementoScelto, type ElencoRelazioni, RelazioniPanel } from './RelazioniPanel';
import { Foglio } from './Foglio';
import './relazioni.css';

export function RelazioniTab({ progetto }: PropsScheda) {
  // A project of its own starts from nothing: no selection, no half-loaded list of another one.
  return <Relazioni key={progetto.id} progetto={progetto} />;
}

function Relazioni({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const relazioni = useSignal<Relazione[]>([]);
  const selezionata = useSignal<string | null>(null);
  const caricato = useSignal(false);
  // The side panel's section stays as it is from one report to another.
  const sezione = useSignal('testo');

  useCaricamento(
    async () => {
      const lista = await UiApi.listRelazioni(progetto.id);
      if (lista.length > 0) return lista;
      const td = await testiDocumentoPronti(progetto.docLang);
      // A load of the tab opened again meanwhile may be making the first report too: the program
      // makes one only.
      await UiApi.createPrimaRelazione(progetto.id, td('rel.titoloNuovo'));
      return UiApi.listRelazioni(progetto.id);
    },
    {
      applica: (lista) => {
        relazioni.value = lista;
        if (!lista.some((r) => r.id === selezionata.value)) selezionata.value = lista[0]?.id ?? null;
        caricato.value = true;
      },
    },
    [progetto.id],
  );

  const aggiungi = (r: Relazione) => {
    relazioni.value = [...relazioni.value, r];
    selezionata.value = r.id;
  };

  const salvata = (id: string, titolo: string, corpo: string) => {
    relazioni.value = relazioni.value.map((r) => (r.id === id ? { ...r, titolo, corpo } : r));
  };

  const elimina = async (r: Relazione) => {
    try {
      await UiApi.deleteRelazione(r.id);
    } catch (e) {
      erroreToast(e);
      return;
    }
    relazioni.value = relazioni.value.filter((x) => x.id !== r.id);
    if (selezionata.value === r.id) selezionata.value = relazioni.value[0]?.id ?? null;
  };

  const scelta = relazioni.value.find((r) => r.id === selezionata.value) ?? null;
  const elenco = {
    progetto,
    relazioni: relazioni.value,
    selezionata: selezionata.value,
    onScegli: (id: string) => (selezionata.value = id),
    onAggiungi: aggiungi,
    onElimina: elimina,
  };

  if (!caricato.value) return <div class="vista-pannello rel" />;
  if (!scelta)
    return (
      <div class="vista-pannello rel">
        <div class="vista-pannello-corpo">
          <p class="nota">{t('rel.editor.vuoto')}</p>
        </div>
        <RelazioniPanel elenco={elenco} editor={null} sezione={sezione} />
      </div>
    );
  return <RelazioneAperta key={scelta.id} relazione={scelta} onSalvata={salvata} elenco={elenco} sezione={sezione} />;
}

interface PropsAperta {
  relazione: Relazione;
  onSalvata: (id: string, titolo: string, corpo: string) => void;
  elenco: ElencoRelazioni;
  sezione: Signal<string>;
}

function RelazioneAperta({ relazione, onSalvata, elenco, sezione }: PropsAperta) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const titolo = useSignal(relazione.titolo);
  const scelto = useSignal<ElementoScelto>(null);
  const zoom = useSignal(100);

  const titoloDaSalvare = () => titolo.value.trim() || t('rel.senzaTitolo');

  const editor = useEditorRicco({
    larghezzaImmagine: '50%',
    soloVista: `.${CLASSE_SPAZIATORE}, .img-resize`,
    onTesto: (html) => onSalvata(relazione.id, titoloDaSalvare(), html),
    salva: async (html) => {
      const nome = titoloDaSalvare();
      onSalvata(relazione.id, nome, html);
      try {
        await UiApi.updateRelazione(relazione.id, nome, html);
      } catch (e) {
        erroreToast(e);
      }
    },
  });

  const lasciaTitolo = () => {
    titolo.value = titoloDaSalvare();
    editor.salvaOra();
  };

  const scegli = (el: ElementoScelto) => {
    scelto.value = el;
    if (el) sezione.value = el.tipo;
  };

  return (
    <div class="vista-pannello rel">
      <div class="vista-pannello-corpo rel-corpo">
        <div class="rel-testa">
          <input
            class="rel-titolo"
            name="titolo"
            aria-label={t('rel.titolo.ph')}
            placeholder={t('rel.titolo.ph')}
            value={titolo.value}
            onInput={(e) => (titolo.value = e.currentTarget.value)}
            onBlur={lasciaTitolo}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                e.currentTarget.blur();
              }
            }}
          />
          <div class="rel-zoom">
            <button type="button" class="btn btn-sm" onClick={() => (zoom.value = Math.max(40, zoom.value - 10))}>
              −
            </button>
            <span title={t('rel.zoom.nota')}>{t('rel.zoom', zoom.value)}</span>
            <button type="button" class="btn btn-sm" onClick={() => (zoom.value = Math.min(200, zoom.value + 10))}>
              +
            </button>
          </div>
        </div>
        <Foglio editor={editor} html={relazione.corpo} zoom={zoom.value} onScegli={scegli} etichetta={t('rel.a4')} />
      </div>
      <RelazioniPanel elenco={elenco} editor={editor} scelto={scelto} sezione={sezione} />
    </div>
  );
}
