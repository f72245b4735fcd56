// Only in a program started for tests: the page's shared functions on the window, so that the
// browser tests can drive dialogs, toasts and an open project before every view exists.
import { useEffect } from 'preact/hooks';
import { ImageAnnotator } from '../components/immagini/ImageAnnotator';
import { ImageCropDialog } from '../components/immagini/ImageCropDialog';
import { VociSearchPanel } from '../components/ricerca/VociSearchPanel';
import { useConferma } from '../hooks/useConferma';
import { useToast } from '../hooks/useToast';
import { apriFile, salvaFile } from '../lib/dialoghiFile';
import * as attributiImmagine from '../lib/annotazioni';
import type { FormaAnnotazione } from '../lib/annotazioni';
import { UiFormat } from '../lib/formati';
import { leggiData, scriviData } from '../lib/giorni';
import { agganciProvaAttivi } from '../lib/guscio';
import { imagesForExport, showStoredImages, storeInlineImages } from '../lib/immaginiTesto';
import { nomeFileSicuro } from '../lib/nomiFile';
import { leggiElencoMesi, leggiMese, scriviMese } from '../lib/mesi';
import {
  calcImporto,
  calcImportoPct,
  calcImportoCorpo,
  calcImportoQuantita,
  leggiNumero,
  leggiTestoNumero,
  percentualeCorpo,
  prodottoQuantita,
  round2,
  scriviEsatto,
  scriviNumero,
  sommaQuantita,
} from '../lib/numeri';
import { t, tPlurale } from '../lib/testi';
import { ripulisciTestoRicco } from '../lib/testoRicco';
import { annotatoreProva, esitiImmaginiProva, ritaglioProva } from './immaginiProva';
import { esitiNumeroProva, NumeroProva, numeroProva, type OpzioniNumeroProva } from './numeroProva';
import { progettoRicercaProva, vociInseriteProva } from './ricercaProva';
import { aggiornaProgetto, apriProgetto } from './statoFrame';
import { linguaComunicata, setLingua } from '../stores/lingua';

declare global {
  interface Window {
    __tarvomelinProva?: Record<string, unknown>;
  }
}

export function PonteProva() {
  const toast = useToast();
  const conferma = useConferma();
  useEffect(() => {
    let vivo = true;
    agganciProvaAttivi().then((attivi) => {
      if (!attivi || !vivo) return;
      window.__tarvomelinProva = {
        apriProgetto,
        aggiornaProgetto,
        toast,
        conferma,
        apriFile,
        salvaFile,
        leggiNumero,
        leggiTestoNumero,
        scriviEsatto,
        leggiMese,
        leggiElencoMesi,
        scriviMese,
        scriviNumero,
        round2,
        calcImporto,
        calcImportoPct,
        calcImportoQuantita,
        calcImportoCorpo,
        percentualeCorpo,
        prodottoQuantita,
        sommaQuantita,
        dataLunga: UiFormat.dataLunga,
        leggiData,
        scriviData,
        t,
        tPlurale,
        setLingua,
        linguaComunicata,
        montaRicercaVoci: (projectId: string | null) => (progettoRicercaProva.value = projectId),
        vociInserite: vociInseriteProva,
        montaRitaglio: (dataUrl: string) => (ritaglioProva.value = dataUrl),
        montaAnnotatore: (dataUrl: string, forme: FormaAnnotazione[] = []) =>
          (annotatoreProva.value = { dataUrl, forme }),
        ultimoRitaglio: () => esitiImmaginiProva.ritaglio,
        ultimaAnnotazione: () => esitiImmaginiProva.annotazione,
        storeInlineImages,
        showStoredImages,
        imagesForExport,
        ripulisciTestoRicco,
        nomeFileSicuro,
        attributiImmagine,
        montaNumero: (opzioni: OpzioniNumeroProva) => {
          esitiNumeroProva.length = 0;
          numeroProva.value = { ...opzioni, montato: (numeroProva.peek()?.montato ?? 0) + 1 };
        },
        esitiNumero: () => [...esitiNumeroProva],
      };
    });
    return () => {
      vivo = false;
      delete window.__tarvomelinProva;
    };
  }, []);
  const progetto = progettoRicercaProva.value;
  const ritaglio = ritaglioProva.value;
  const annotatore = annotatoreProva.value;
  const numero = numeroProva.value;
  return (
    <>
      {numero && <NumeroProva key={numero.montato} opzioni={numero} />}
      {progetto && (
        <div class="cerca-ponte">
          <VociSearchPanel key={progetto} projectId={progetto} onInserisci={(v) => vociInseriteProva.push(v)} />
        </div>
      )}
      {ritaglio && (
        <ImageCropDialog
          dataUrl={ritaglio}
          onCancel={() => {
            esitiImmaginiProva.ritaglio = null;
            ritaglioProva.value = null;
          }}
          onApply={(dataUrl) => {
            esitiImmaginiProva.ritaglio = dataUrl;
            ritaglioProva.value = null;
          }}
        />
      )}
      {annotatore && (
        <ImageAnnotator
          dataUrl={annotatore.dataUrl}
          forme={annotatore.forme}
          onCancel={() => {
            esitiImmaginiProva.annotazione = null;
            annotatoreProva.value = null;
          }}
          onApply={(dataUrl, forme) => {
            esitiImmaginiProva.annotazione = { dataUrl, forme };
            annotatoreProva.value = null;
          }}
        />
      )}
    </>
  );
}
