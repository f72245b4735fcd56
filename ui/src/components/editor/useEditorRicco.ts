// The state of one rich-text editor that the area and a side panel share: the area, the last
// selection made inside it, the pending save and the changes the panel asks for. A save sends
// the area's HTML through the allow-list and the image store, one save at a time: an older
// text arriving after a newer one would overwrite it. A save still waiting is among the page's
// saves held back, sent at once when the page is about to end.
import { useCallback, useEffect, useMemo, useRef } from 'preact/hooks';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLatest } from '../../hooks/useLatest';
import { storeInlineImages } from '../../lib/immaginiTesto';
import { registraSalvataggio } from '../../lib/salvataggiInSospeso';
import { ripulisciTestoRicco } from '../../lib/testoRicco';
import {
  applicaDimensione,
  eseguiConStile,
  htmlNota,
  htmlTabella,
  inserisciBlocchi,
  pulisciFormattazione,
} from './comandi';
import { elementoImmagine, immagineDaFile } from './immagini';
import { osservaModifiche } from './osservatore';
import { puntoCursore, rangeDentro, ripristina, tieniCursore } from './selezione';

/** The wait after the last change before a save. */
export const ATTESA_SALVATAGGIO_MS = 600;

export interface OpzioniEditor {
  /** Stores the text as it will be kept: allowed and with its pictures in the image store. */
  salva: (html: string) => Promise<void>;
  /** Takes the allowed text at once, before its pictures are stored, for a view opened again. */
  onTesto?: (html: string) => void;
  /** The width of a picture put in, as a CSS length. */
  larghezzaImmagine?: string;
  /** Elements the view draws in the area for display only (a selector): never saved. */
  soloVista?: string;
}

/** The area's HTML without the elements matching `soloVista`. */
function htmlDaSalvare(el: HTMLElement, soloVista: string | undefined): string {
  if (!soloVista || !el.querySelector(soloVista)) return el.innerHTML;
  const copia = el.cloneNode(true) as HTMLElement;
  copia.querySelectorAll(soloVista).forEach((n) => n.remove());
  return copia.innerHTML;
}

export function useEditorRicco(opzioni: OpzioniEditor) {
  const ultime = useLatest(opzioni);
  const inSequenza = useInSequenza();
  const area = useRef<HTMLDivElement>(null);
  const selezione = useRef<Range | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  /**
   * Saves now what the area holds, when a save was waiting or `sempre`; resolves when the save
   * has been answered (at once when there was nothing to save).
   */
  const salvaOra = useCallback((sempre = true): Promise<void> => {
    const inAttesa = timer.current !== null;
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    const el = area.current;
    if (!el || (!sempre && !inAttesa)) return Promise.resolve();
    const { salva, onTesto, soloVista } = ultime.current;
    const html = ripulisciTestoRicco(htmlDaSalvare(el, soloVista));
    onTesto?.(html);
    return inSequenza(async () => salva(await storeInlineImages(html))).catch(() => undefined);
  }, []);

  useEffect(() => registraSalvataggio(() => salvaOra(false)), []);

  const programma = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => salvaOra(), ATTESA_SALVATAGGIO_MS);
  }, []);

  const ricorda = useCallback(() => {
    if (area.current) selezione.current = rangeDentro(area.current) ?? selezione.current;
  }, []);

  /** Runs `cambia` on the area with its last selection back in place, then schedules a save. */
  const modifica = useCallback((cambia: (el: HTMLDivElement) => void) => {
    const el = area.current;
    if (!el) return;
    ripristina(el, selezione.current);
    const prima = puntoCursore(el);
    cambia(el);
    tieniCursore(el, prima);
    ricorda();
    programma();
  }, []);

  const inserisciImmagine = useCallback(async (file: Blob) => {
    const dataUrl = await immagineDaFile(file);
    modifica((el) => {
      const img = elementoImmagine(dataUrl, ultime.current.larghezzaImmagine ?? '60%');
      const range = rangeDentro(el);
      if (range) {
        range.collapse(false);
        range.insertNode(img);
      } else el.appendChild(img);
      const dopo = document.createRange();
      dopo.setStartAfter(img);
      dopo.collapse(true);
      window.getSelection()?.removeAllRanges();
      window.getSelection()?.addRange(dopo);
    });
  }, []);

  /** Schedules a save after every change of the area's text from now on; returns the stop. */
  const osserva = useCallback((el: HTMLElement) => osservaModifiche(el, ultime.current.soloVista, programma), []);

  return useMemo(
    () => ({
      area,
      soloVista: () => ultime.current.soloVista,
      osserva,
      ricorda,
      programma,
      salvaOra,
      modifica,
      inserisciImmagine,
      blocco: (tag: string) => modifica(() => eseguiConStile('formatBlock', tag)),
      comando: (nome: string) => modifica(() => eseguiConStile(nome)),
      dimensione: (punti: number) => modifica((el) => applicaDimensione(el, punti)),
      tabella: (righe: number, colonne: number) => modifica((el) => inserisciBlocchi(el, htmlTabella(righe, colonne))),
      nota: (testo: string) => modifica((el) => inserisciBlocchi(el, htmlNota(testo))),
      pulisci: () => modifica((el) => pulisciFormattazione(el, rangeDentro(el))),
    }),
    [],
  );
}

export type EditorRiccoStato = ReturnType<typeof useEditorRicco>;
