// The page's one queue of price-list downloads. (1) Downloads run strictly one after the other,
// in the order queued, whichever panel queued them. (2) The queue lives as long as the page: a
// panel that closes leaves the runner working, and one that opens reads the queue's state and
// follows it through "tarvomelin:coda-prezzari". (3) An edition waiting or downloading is never
// queued twice. (4) A failed download is reported and the queue goes on.
import type { FunzioneToast } from '../components/ToastProvider';
import { UiApi } from '../lib/api';
import { annuncia } from '../lib/eventi';
import { UiFormat } from '../lib/formati';
import { t, tPluraleScritto } from '../lib/testi';
import type { CatalogoVista, CatEdizioneVista } from '../lib/tipi';

export interface StatoCoda {
  corrente: string | null;
  inAttesa: string[];
}

const coda: CatEdizioneVista[] = [];
let lavorando = false;
let corrente: string | null = null;

type Lettura = { vista: CatalogoVista } | { errore: string };
const lettori = new Set<(l: Lettura) => void>();
const installati = new Set<() => void>();

/** What the queue is doing now. */
export function statoCoda(): StatoCoda {
  return { corrente, inAttesa: coda.map((v) => v.url) };
}

function annunciaCoda(): void {
  annuncia('coda-prezzari', statoCoda());
}

/**
 * Reads the catalogue; a view read is announced to the page ("tarvomelin:catalogo") and every
 * reading, good or failed, goes to the listeners of `ascoltaLetture`.
 */
export async function leggiCatalogo(forza: boolean): Promise<Lettura> {
  let lettura: Lettura;
  try {
    const vista = await UiApi.catalogoPrezzari(forza);
    annuncia('catalogo', Array.isArray(vista?.aggiornamenti) ? vista.aggiornamenti : []);
    lettura = { vista };
  } catch (messaggio) {
    lettura = { errore: String(messaggio) };
  }
  for (const f of [...lettori]) f(lettura);
  return lettura;
}

/** Calls `f` with every catalogue reading; returns the function that stops it. */
export function ascoltaLetture(f: (l: Lettura) => void): () => void {
  lettori.add(f);
  return () => lettori.delete(f);
}

/** Calls `f` after every price list installed; returns the function that stops it. */
export function ascoltaInstallati(f: () => void): () => void {
  installati.add(f);
  return () => installati.delete(f);
}

/** Queues the editions not already waiting or downloading, and starts the runner. */
export function accoda(voci: readonly CatEdizioneVista[], toast: FunzioneToast): void {
  const presenti = new Set([...coda.map((v) => v.url), ...(corrente ? [corrente] : [])]);
  const nuove = voci.filter((v) => {
    if (presenti.has(v.url)) return false;
    presenti.add(v.url);
    return true;
  });
  if (nuove.length === 0) return;
  coda.push(...nuove);
  annunciaCoda();
  void esegui(toast);
}

/** Drops the waiting downloads; the current one goes on. */
export function annullaInAttesa(): void {
  coda.length = 0;
  annunciaCoda();
}

async function esegui(toast: FunzioneToast): Promise<void> {
  if (lavorando) return;
  lavorando = true;
  let ok = 0;
  let falliti = 0;
  while (coda.length > 0) {
    const voce = coda.shift()!;
    annunciaCoda();
    corrente = voce.url;
    annunciaCoda();
    try {
      const installato = await UiApi.scaricaPrezzario(voce.url, voce.sha256, voce.byte);
      ok++;
      toast(tPluraleScritto('cat.scaricato', installato.vociCount, UiFormat.num(installato.vociCount, 0), installato.nome), 'success');
      for (const f of [...installati]) f();
    } catch (messaggio) {
      falliti++;
      toast(`${voce.nome} ${voce.edizione}: ${String(messaggio)}`, 'error');
    }
    corrente = null;
  }
  lavorando = false;
  corrente = null;
  annunciaCoda();
  if (ok + falliti > 1) {
    const testo = t('cat.fatto', ok) + (falliti > 0 ? t('cat.fatto.falliti', falliti) : '');
    toast(testo, falliti > 0 ? 'error' : 'success');
  }
  await leggiCatalogo(true);
}
