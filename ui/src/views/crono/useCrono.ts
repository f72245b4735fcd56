import { useSignal } from '@preact/signals';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { t } from '../../lib/testi';
import type { Computo, CronoLettura, RigaCronoVista } from '../../lib/tipi';

/** The header fields of a save; the others are taken from the loaded schedule. */
export interface CambioTestata {
  consegna?: string | null;
  tempoUtileGg?: number;
  scala?: string;
}

/**
 * The schedule of the chosen bill and what changes it. Every change is followed by a new reading
 * of the whole schedule: the page never computes dates, periods or amounts.
 */
export function useCrono(computi: Computo[]) {
  const erroreToast = useErroreToast();
  const toast = useToast();
  const inSequenza = useInSequenza();
  const scelto = useSignal('');
  const crono = useSignal<CronoLettura | null>(null);
  // The bill the reading in `crono` belongs to: after a change of bill the previous one's reading
  // stays on screen until the new one arrives, and its header must not be sent for the new bill.
  const lettoDi = useSignal('');
  const occupato = useSignal(false);
  const selezionate = useSignal<ReadonlySet<string>>(new Set());

  // The bill shown: the one chosen while it still exists, else the project's first.
  const computoId = computi.some((c) => c.id === scelto.value) ? scelto.value : (computi[0]?.id ?? '');

  const ricarica = useCaricamento(
    async () => ({ id: computoId, letto: computoId ? await UiApi.cronoLeggi(computoId) : null }),
    {
      applica: ({ id, letto }) => {
        crono.value = letto;
        lettoDi.value = id;
      },
    },
    [computoId],
  );
  /** The schedule of the bill shown has been read: its header can be changed. */
  const pronto = crono.value !== null && lettoDi.value === computoId;

  // Each change waits for the previous one and its new reading, so that the header fields and
  // rows it resends are those of the latest schedule, never of one read before the last change.
  // The proposal and the assignment take their turn too: they read the contract time and the
  // rows' durations, and a save made before them must land first. The schedule is read again
  // even when the change fails, so that the screen shows what is stored.
  const inTurno = (invio: () => Promise<unknown>) =>
    inSequenza(async () => {
      try {
        await invio();
      } finally {
        await ricarica();
      }
    });
  const salva = (invio: () => Promise<unknown>) => inTurno(invio).catch(erroreToast);

  const salvaTestata = (cambio: CambioTestata) =>
    salva(async () => {
      const c = crono.value;
      if (!c || lettoDi.value !== computoId) return;
      await UiApi.cronoTestata(
        computoId,
        cambio.consegna !== undefined ? cambio.consegna : c.consegna,
        cambio.tempoUtileGg ?? c.tempoUtileGg ?? 0,
        cambio.scala ?? c.scala,
      );
    });

  // The row's stored start rule, date, link, kind and lag go back unchanged with the new duration,
  // as the latest reading holds them when the save's turn comes: a proposal queued before it
  // may have changed them.
  const salvaRiga = (riga: RigaCronoVista, durataGg: number | null) =>
    salva(() => {
      const r = crono.value?.righe.find((x) => x.id === riga.id) ?? riga;
      return UiApi.cronoRiga(computoId, riga.id, {
        durataGg,
        inizioTipo: r.inizioTipo ?? 'consegna',
        inizioData: r.inizioData ?? null,
        verso: r.verso ?? null,
        genere: r.genere ?? null,
        scartoGg: r.scartoGg ?? 0,
      });
    });

  const proponi = async () => {
    occupato.value = true;
    try {
      await inTurno(() => UiApi.cronoProponi(computoId));
      toast(t('crono.msg.proposta'), 'success');
    } catch (e) {
      erroreToast(e);
    } finally {
      occupato.value = false;
    }
  };

  /** True when the durations were assigned (the dialog then closes). */
  const ripartisci = async (giorni: number, criterio: string, euroAlGiorno: number): Promise<boolean> => {
    if (selezionate.value.size === 0) {
      toast(t('crono.rip.nessuna'), 'error');
      return false;
    }
    occupato.value = true;
    try {
      const righe = [...selezionate.value];
      await inTurno(() => UiApi.cronoRipartisci(computoId, righe, giorni, criterio, euroAlGiorno));
      return true;
    } catch (e) {
      erroreToast(e);
      return false;
    } finally {
      occupato.value = false;
    }
  };

  const spunta = (id: string, si: boolean) => {
    const nuove = new Set(selezionate.value);
    if (si) nuove.add(id);
    else nuove.delete(id);
    selezionate.value = nuove;
  };

  return { computoId, scelto, crono, pronto, occupato, selezionate, salvaTestata, salvaRiga, proponi, ripartisci, spunta };
}

export type StatoCrono = ReturnType<typeof useCrono>;
