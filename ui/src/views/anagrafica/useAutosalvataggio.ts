// Saves the identifying data by itself. (1) Nothing is sent while the values equal the last
// saved ones, so opening the tab saves nothing. (2) A change starts, or restarts, a 900 ms
// timer; a change that leaves the name empty stops it, so a project is never saved nameless.
// (3) Leaving the tab with unsaved values sends them once more without waiting, replacing any
// pending timer, and hands them to the frame at once. (4) The saves, automatic, manual and on
// leaving, go out one after the other, so that older values never land after newer ones. (5) A
// pending timer is among the page's saves held back: the page about to end sends it at once. (6)
// The advance and retention percentages, the PNRR funding and the tender discount with its
// labour switch, refused because a payment certificate applied them, go back to the stored ones,
// and the other changes are saved.
import { useSignal } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLatest } from '../../hooks/useLatest';
import { useToast } from '../../hooks/useToast';
import { useVivo } from '../../hooks/useVivo';
import { registraSalvataggio } from '../../lib/salvataggiInSospeso';
import { t } from '../../lib/testi';
import { Rifiuto } from '../../transport';
import type { Project } from '../../lib/tipi';
import { UiApi } from '../../lib/api';
import {
  inputDaValori,
  salvabile,
  valoriDaProgetto,
  valoriUguali,
  type CambiaValori,
  type ValoriAnagrafica,
} from './valori';

/** The figures an issued payment certificate applied: refused once it is issued. */
const VALORI_BLOCCATI = [
  'anticipazionePct',
  'ritenutaPct',
  'pnrr',
  'ribassoPct',
  'manodoperaSenzaRibasso',
  'economiaSpeseGeneraliPct',
  'economiaUtilePct',
] as const satisfies readonly (keyof ValoriAnagrafica)[];

export const RITARDO_AUTOSALVATAGGIO_MS = 900;

export type StatoSalvataggio = 'nota' | 'salvo' | 'salvato';

export function useAutosalvataggio(progetto: Project, onSalvato: (p: Project) => void) {
  const valori = useSignal<ValoriAnagrafica>(valoriDaProgetto(progetto));
  const istantanea = useRef<ValoriAnagrafica>(valori.peek());
  const stato = useSignal<StatoSalvataggio>('nota');
  const manuale = useSignal(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const salvato = useLatest(onSalvato);
  const errore = useErroreToast();
  const toast = useToast();
  const vivo = useVivo();
  const inSequenza = useInSequenza();
  const invia = (v: ValoriAnagrafica) => inSequenza(() => UiApi.updateProject(progetto.id, inputDaValori(v)));

  const fermaTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const daSalvare = (v: ValoriAnagrafica) => salvabile(v) && !valoriUguali(v, istantanea.current);

  // After a refusal of the frozen figures: they go back as stored, and what else changed is saved.
  const ripristinaBloccati = (e: unknown) => {
    if (!(e instanceof Rifiuto) || e.chiave !== 'prog.err.certificatoEmesso') return;
    const stored = istantanea.current;
    const bloccati: Partial<ValoriAnagrafica> = {};
    for (const k of VALORI_BLOCCATI) Object.assign(bloccati, { [k]: stored[k] });
    cambia(bloccati);
  };

  async function salvaAuto() {
    timer.current = null;
    const v = valori.peek();
    // A manual save may have sent these very values meanwhile.
    if (!daSalvare(v)) return;
    stato.value = 'salvo';
    try {
      const p = await invia(v);
      if (!vivo.current) return;
      istantanea.current = v;
      salvato.current(p);
      stato.value = 'salvato';
    } catch (messaggio) {
      if (!vivo.current) return;
      stato.value = 'nota';
      errore(messaggio);
      ripristinaBloccati(messaggio);
    }
  }

  const cambia: CambiaValori = (parte) => {
    const v = { ...valori.peek(), ...parte };
    valori.value = v;
    fermaTimer();
    if (daSalvare(v)) timer.current = setTimeout(() => void salvaAuto(), RITARDO_AUTOSALVATAGGIO_MS);
  };

  async function salvaOra() {
    const v = valori.peek();
    if (!salvabile(v) || manuale.value) return;
    fermaTimer();
    manuale.value = true;
    try {
      const p = await invia(v);
      if (!vivo.current) return;
      istantanea.current = v;
      salvato.current(p);
      stato.value = 'salvato';
      toast(t('anag.salvata'), 'success');
    } catch (messaggio) {
      if (vivo.current) {
        errore(messaggio);
        ripristinaBloccati(messaggio);
      }
    } finally {
      if (vivo.current) manuale.value = false;
    }
  }

  useEffect(
    () =>
      registraSalvataggio(() => {
        if (timer.current === null) return;
        fermaTimer();
        return salvaAuto();
      }),
    [],
  );

  useEffect(
    () => () => {
      fermaTimer();
      const v = valori.peek();
      if (!daSalvare(v)) return;
      // The frame takes the values left at once: the tab opened again before the answer would
      // show the project as it was, and its next save would store that back.
      salvato.current({ ...progetto, ...inputDaValori(v) });
      invia(v).then(
        (p) => salvato.current(p),
        () => {},
      );
    },
    [],
  );

  return { valori, cambia, stato, manuale, salvaOra };
}
