// The editor of one bill: toolbar, warnings, rows grouped by chapter, totals with VAT, the print
// area, and the side panel with the item search and the bill list. Opening another bill makes a
// new editor, so the undo stack, the empty and active chapters start again.
import { useSignal } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { Avviso } from '../../components/Avviso';
import { IvaSelect } from '../../components/IvaSelect';
import { TestoInput } from '../../components/TestoInput';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useFinestra } from '../../hooks/useFinestra';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLatest } from '../../hooks/useLatest';
import { useLingua } from '../../hooks/useLingua';
import { useTestoInviato } from '../../hooks/useTestoInviato';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { cita, fuocoFermo, fuocoFermoODialogo, mostraNuovo } from '../../lib/fuoco';
import { tPlurale, conDuePunti } from '../../lib/testi';
import type { Computo, Misura, PrezzarioNonValido, Project, RigaComputo, RigaInput } from '../../lib/tipi';
import {
  TOL_CON_RIFIUTI,
  calcolaTotali,
  capitoloDi,
  gruppiCapitoli,
  type GruppoCapitolo,
  inputDi,
  sommaRighe,
  trimSpazi,
} from './calcoli';
import { CapitoliDialog } from './CapitoliDialog';
import { RevisionePanel } from './RevisionePanel';
import { AnalisiPickDialogSlot, VociSearchPanelSlot, type VoceDaInserire } from './inserimenti';
import { AvvisiPrezzari } from './AvvisiPrezzari';
import { RigaView, type AzioniRiga } from './RigaView';
import { rigaCertificata, rigaDiUnSalEmesso } from './rigaCertificata';
import { StampaComputo } from './StampaComputo';

interface Eliminata {
  riga: RigaComputo;
  misure: Misura[];
}

/** One line of the rows table: a chapter's header, an empty chapter's note, or a row. */
type Voce = { chiave: string } & ({ riga: RigaComputo } | { testa: GruppoCapitolo } | { vuota: GruppoCapitolo });

/** The items of one chapter (header first), or of the whole bill when it has no chapters. */
interface Sezione {
  gruppo: GruppoCapitolo | null;
  inizio: number;
  fine: number;
}

/**
 * The chapters' bodies with only the items near the visible part of the table drawn: its own
 * component, so that scrolling redraws these few rows and not the whole editor.
 */
function RigheInFinestra(p: {
  voci: Voce[];
  sezioni: Sezione[];
  colonne: number;
  tabella: { readonly current: HTMLTableElement | null };
  disegna: (v: Voce) => preact.ComponentChildren;
  /** Filled with the list's way to scroll to an item drawn or not (see useFinestra). */
  avvicina: { current: ((chiave: string) => void) | null };
}) {
  const { voci, colonne } = p;
  const fin = useFinestra(
    voci.map((v) => v.chiave),
    p.tabella,
  );
  // A row far from the drawn part is not there to be scrolled to: the list scrolls first to where
  // its place stands, which draws it.
  p.avvicina.current = fin.avvicina;
  const visibili = p.sezioni.filter((s) => s.fine > fin.da && s.inizio < fin.a);
  const spazio = (altezza: number) =>
    altezza > 0 && (
      <tr class="spaziatore" aria-hidden="true">
        <td colSpan={colonne} style={{ height: `${altezza}px` }} />
      </tr>
    );
  return (
    <>
      <tbody>{spazio(fin.spazio(0, visibili[0]?.inizio ?? voci.length))}</tbody>
      {visibili.map((s) => {
        const da = Math.max(s.inizio, fin.da);
        const a = Math.min(s.fine, fin.a);
        const corpo = (
          <>
            {spazio(fin.spazio(s.inizio, da))}
            {voci.slice(da, a).map(p.disegna)}
            {spazio(fin.spazio(a, s.fine))}
          </>
        );
        return s.gruppo ? (
          <tbody key={`cap:${s.gruppo.nome}`} class="capitolo" data-capitolo={s.gruppo.nome}>
            {corpo}
          </tbody>
        ) : (
          <tbody key="righe">{corpo}</tbody>
        );
      })}
      <tbody>{spazio(fin.spazio(visibili[visibili.length - 1]?.fine ?? voci.length, voci.length))}</tbody>
    </>
  );
}

interface Props {
  progetto: Project;
  computo: Computo;
  onTitolo: (computo: Computo) => void;
  /** The side panel with its rail, drawn by the tab; receives the search panel's content. */
  pannello: (cerca: preact.ComponentChildren) => preact.ComponentChildren;
}

const errore = (e: unknown) => String(e);

function taglia(testo: string, n: number): string {
  const caratteri = [...testo];
  return caratteri.length > n ? caratteri.slice(0, n).join('') : testo;
}

function inCampo(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el) return false;
  const tag = el.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || el.isContentEditable;
}

export function ComputoEditor({ progetto, computo, onTitolo, pannello }: Props) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const conferma = useConferma();

  const righe = useSignal<RigaComputo[]>([]);
  const caricato = useSignal(false);
  const annulla = useSignal<Eliminata[]>([]);
  const espanse = useSignal<Set<string>>(new Set());
  const attivo = useSignal<string | null>(null);
  const vuoti = useSignal<string[]>([]);
  const chiusi = useSignal<Set<string>>(new Set());
  const rinomina = useSignal<{ nome: string; testo: string } | null>(null);
  const sopra = useSignal<string | null>(null);
  const ivaTutte = useSignal(progetto.ivaDefault);
  const avvisi = useSignal<PrezzarioNonValido[]>([]);
  const dialogoCapitolo = useSignal(false);
  const dialogoRevisione = useSignal(false);
  const sceltaAnalisi = useSignal(false);
  const ripristinoInCorso = useSignal(false);
  // The row last added: marked, and brought into view.
  const inserita = useSignal<string | null>(null);
  const tabella = useRef<HTMLTableElement>(null);
  const avvicina = useRef<((chiave: string) => void) | null>(null);

  // The rows whose save is on its way, with how many: a reading made before such a save landed
  // holds an older copy of the row, so the screen's copy stays, in the place the reading gives it.
  const inVolo = useRef(new Map<string, number>());
  const inSequenza = useInSequenza();
  const conRigheInVolo = (lette: RigaComputo[]) =>
    lette.map((r) => {
      const aVideo = inVolo.current.has(r.id) ? righe.value.find((x) => x.id === r.id) : undefined;
      return aVideo ? { ...aVideo, posizione: r.posizione } : r;
    });
  // Every reading of the rows goes through the rows' queue (below): a row made while a reading is
  // on its way waits for it, since that reading, made before the row existed, would otherwise
  // replace the rows that show it; and an older reading never lands after a newer one.
  const ricarica = useCaricamento(
    () => inSequenza(() => UiApi.listRighe(computo.id)),
    { applica: (l) => (righe.value = conRigheInVolo(l)), infine: () => (caricato.value = true) },
    [computo.id],
  );
  useCaricamento(
    () => UiApi.prezzariNonValidi(progetto.id),
    { applica: (l) => (avvisi.value = l), errore: false },
    [progetto.id],
  );

  const sostituisci = (nuova: RigaComputo) => {
    righe.value = righe.value.map((r) => (r.id === nuova.id ? nuova : r));
  };

  // Whole-row saves, of one row or of many, go out one after the other, so that an older copy of
  // a row never lands after a newer one. Each save sends the row as the screen holds it when its
  // turn comes: a save of many rows, made row by row, must carry what was typed in a row while
  // the rows before it were being saved. Only the answer to a row's latest change is shown, since
  // an earlier answer lacks what was changed after it: a category, a safety item or a waste
  // share, sent by their own commands, count as changes too.
  const salvaTesto = useTestoInviato(inSequenza);
  const ultimoInvio = useRef(new Map<string, number>());
  const nuovoInvio = (id: string) => {
    const invio = (ultimoInvio.current.get(id) ?? 0) + 1;
    ultimoInvio.current.set(id, invio);
    return invio;
  };
  const inviaRiga = async (r: RigaComputo) => {
    const invio = nuovoInvio(r.id);
    inVolo.current.set(r.id, (inVolo.current.get(r.id) ?? 0) + 1);
    try {
      const salvata = await inSequenza(() =>
        UiApi.updateRiga(r.id, inputDi(righe.value.find((x) => x.id === r.id) ?? r)),
      );
      if (ultimoInvio.current.get(r.id) === invio) sostituisci(salvata);
    } finally {
      const resto = (inVolo.current.get(r.id) ?? 1) - 1;
      if (resto > 0) inVolo.current.set(r.id, resto);
      else inVolo.current.delete(r.id);
    }
  };

  const salva = async (nuova: RigaComputo) => {
    const prima = righe.value.find((r) => r.id === nuova.id);
    // A new price of a row a SAL has certified changes no SAL made: the next one pays the whole
    // quantity executed at it. That is said before the price is saved.
    if (prima && nuova.prezzoUnitario !== prima.prezzoUnitario) {
      const certificata = await rigaCertificata(computo.id, nuova.id);
      if (certificata) {
        const { sal, riga } = certificata;
        const nuovo = Math.round(riga.qtaEseguita * nuova.prezzoUnitario * 100) / 100;
        const sotto = nuovo < riga.importo ? `\n\n${t('comp.prezzo.certificatoSotto', sal.numero)}` : '';
        const si = await conferma({
          titolo: t('comp.prezzo.salva'),
          testo:
            t(
              'comp.prezzo.certificato',
              sal.numero,
              UiFormat.cifra(riga.qtaEseguita, 'quantita'),
              UiFormat.eur(nuovo),
              UiFormat.eur(riga.importo),
            ) + sotto,
          etichettaOk: t('comp.prezzo.salva'),
        });
        if (!si) {
          sostituisci({ ...nuova, prezzoUnitario: prima.prezzoUnitario });
          return;
        }
      }
    }
    // A quantity cut below what an issued certificate paid for the row is said before it is
    // saved, as a new price is: the certificate stays as issued.
    if (prima && nuova.qty < prima.qty) {
      const emessa = await rigaDiUnSalEmesso(computo.id, nuova.id);
      if (emessa && nuova.qty < emessa.riga.qtaEseguita) {
        const si = await conferma({
          titolo: t('comp.qta.salva'),
          testo: t(
            'comp.qta.certificato',
            emessa.sal.numero,
            UiFormat.cifra(emessa.riga.qtaEseguita, 'quantita'),
            UiFormat.cifra(nuova.qty, 'quantita'),
          ),
          etichettaOk: t('comp.qta.salva'),
        });
        if (!si) {
          sostituisci({ ...nuova, qty: prima.qty });
          return;
        }
      }
    }
    sostituisci(nuova);
    try {
      await inviaRiga(nuova);
      // A row that changes chapter joins the new chapter's block: the stored order is shown.
      if (prima && capitoloDi(prima) !== capitoloDi(nuova)) await ricarica();
    } catch (e) {
      toast(t('computo.err.salvaRiga', errore(e)), 'error');
    }
  };

  const crea = async (input: Partial<RigaInput>): Promise<RigaComputo | null> => {
    try {
      const nuova = await inSequenza(() => UiApi.createRiga(computo.id, input));
      // A row put into its chapter's block moves the rows behind it: read the stored order again.
      if (righe.value.some((r) => r.posizione >= nuova.posizione)) await ricarica();
      else righe.value = [...righe.value, nuova];
      return nuova;
    } catch (e) {
      erroreToast(e);
      return null;
    }
  };

  // A row the user has just added is marked, brought into view (drawn first, on a long bill) and
  // gets the focus in its first field, unless the user has gone on elsewhere meanwhile.
  const mostraAggiunta = (id: string, fermo: () => boolean) => {
    inserita.value = id;
    const trova = () => tabella.current?.querySelector<HTMLElement>(`tr.riga[data-riga="${cita(id)}"]`) ?? null;
    mostraNuovo(trova, fermo, { avvicina: () => avvicina.current?.(id) });
  };

  const voceAMano = async () => {
    const fermo = fuocoFermo();
    const nuova = await crea({ descrizione: '', capitolo: attivo.value, iva: progetto.ivaDefault });
    if (nuova) mostraAggiunta(nuova.id, fermo);
  };

  // The analysis list is a dialog: the focus is in it, or back on the button that opened it.
  const fermoAnalisi = useRef<() => boolean>(() => true);
  const apriAnalisi = () => {
    fermoAnalisi.current = fuocoFermoODialogo();
    sceltaAnalisi.value = true;
  };

  const voceDaPrezzario = async (v: VoceDaInserire) => {
    const fermo = fuocoFermo();
    const nuova = await crea({
      codice: v.codice,
      descrizione: v.descrizione,
      um: v.um,
      qty: 0,
      prezzoUnitario: v.prezzo,
      incidenzaMdo: v.incidenzaMdo ?? 0,
      vocePrezzoId: v.id,
      capitolo: attivo.value,
      iva: progetto.ivaDefault,
    });
    if (!nuova) return;
    mostraAggiunta(nuova.id, fermo);
    toast(t('computo.voce.inserita'), 'success');
  };

  const sposta = async (r: RigaComputo, su: boolean) => {
    try {
      await UiApi.moveRiga(r.id, su);
      await ricarica();
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (r: RigaComputo) => {
    // Certified work stays in the bill: no question is asked that the program would refuse.
    const certificata = await rigaCertificata(computo.id, r.id);
    if (certificata) {
      const riga = r.codice?.trim() || r.descrizione.trim();
      toast(t('comp.err.rigaContabilizzata', riga, certificata.sal.numero), 'error');
      return;
    }
    const nome = r.descrizione.trim() || r.codice?.trim() || t('computo.riga.senzaDescrizione');
    const misure = r.misureCount > 0 ? tPlurale('computo.elimina.misure', r.misureCount) : '';
    const si = await conferma({
      titolo: t('computo.elimina.tit', taglia(nome, 70)),
      testo: t('computo.elimina.testo', misure),
      etichettaOk: t('computo.elimina.ok'),
    });
    if (!si) return;
    try {
      const linee = r.misureCount > 0 ? await UiApi.listMisure(r.id) : [];
      await UiApi.deleteRiga(r.id);
      righe.value = righe.value.filter((x) => x.id !== r.id);
      annulla.value = [...annulla.value, { riga: r, misure: linee }];
      toast(t('computo.elimina.fatto'), 'success');
    } catch (e) {
      erroreToast(e);
    }
  };

  const ripristina = async () => {
    const ultima = annulla.value[annulla.value.length - 1];
    if (!ultima || ripristinoInCorso.value) return;
    ripristinoInCorso.value = true;
    let creata: RigaComputo | null = null;
    try {
      creata = await UiApi.createRiga(computo.id, inputDi(ultima.riga));
      for (const m of ultima.misure) {
        const { descrizione, parti, lung, larg, hpeso, negativo } = m;
        await UiApi.createMisura(creata.id, { descrizione, parti, lung, larg, hpeso, negativo });
      }
      annulla.value = annulla.value.slice(0, -1);
      await ricarica();
      toast(t('computo.ripristina.fatto'), 'success');
    } catch (e) {
      // The entry stays for another try: the half-restored copy goes, so that no second copy is left.
      if (creata) await UiApi.deleteRiga(creata.id).catch(() => undefined);
      toast(t('computo.err.ripristino', errore(e)), 'error');
    } finally {
      ripristinoInCorso.value = false;
    }
  };

  const tasti = useLatest({ ripristina, annulla });
  useEffect(() => {
    const premuto = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.shiftKey || e.altKey || e.repeat) return;
      if (e.key !== 'z' && e.key !== 'Z') return;
      if (inCampo(e.target) || inCampo(document.activeElement)) return;
      if (tasti.current.annulla.value.length === 0) return;
      e.preventDefault();
      void tasti.current.ripristina();
    };
    window.addEventListener('keydown', premuto);
    return () => window.removeEventListener('keydown', premuto);
  }, []);

  const impostaTol = async (r: RigaComputo, tol: number | null) => {
    nuovoInvio(r.id);
    const perdeQuota = tol === null || !TOL_CON_RIFIUTI.has(tol);
    const nuova = { ...r, tol, quotaRifiuti: perdeQuota ? null : r.quotaRifiuti };
    sostituisci(nuova);
    try {
      await UiApi.setRigaTol(r.id, tol);
      if (perdeQuota && r.quotaRifiuti !== null) await UiApi.setRigaQuotaRifiuti(r.id, null);
    } catch (e) {
      sostituisci({ ...nuova, tol: r.tol });
      toast(t('computo.err.salvaRiga', errore(e)), 'error');
    }
  };
  const impostaSicVoce = async (r: RigaComputo, voce: string | null) => {
    nuovoInvio(r.id);
    sostituisci({ ...r, sicVoce: voce });
    try {
      await UiApi.setRigaSicVoce(r.id, voce);
    } catch (e) {
      sostituisci(r);
      toast(t('computo.err.salvaRiga', errore(e)), 'error');
    }
  };
  const impostaQuota = async (r: RigaComputo, quota: number | null) => {
    nuovoInvio(r.id);
    sostituisci({ ...r, quotaRifiuti: quota });
    try {
      await UiApi.setRigaQuotaRifiuti(r.id, quota);
    } catch (e) {
      sostituisci(r);
      erroreToast(e);
    }
  };

  const azioni: AzioniRiga = {
    salva,
    aggiorna: sostituisci,
    sposta: (r, su) => void sposta(r, su),
    elimina: (r) => void elimina(r),
    tol: (r, v) => void impostaTol(r, v),
    sicVoce: (r, v) => void impostaSicVoce(r, v),
    quotaRifiuti: (r, v) => void impostaQuota(r, v),
    espandi: (r) => {
      const s = new Set(espanse.value);
      if (s.has(r.id)) s.delete(r.id);
      else s.add(r.id);
      espanse.value = s;
    },
  };

  // Saves rows one after the other; the first failure stops and reloads what the program holds.
  const salvaInSerie = async (modificate: RigaComputo[], chiaveErrore: string): Promise<boolean> => {
    try {
      for (const r of modificate) await inviaRiga(r);
      return true;
    } catch (e) {
      toast(t(chiaveErrore, errore(e)), 'error');
      await ricarica();
      return false;
    }
  };

  const applicaIva = async () => {
    const aliquota = ivaTutte.value;
    const modificate = righe.value.map((r) => ({ ...r, iva: aliquota }));
    righe.value = modificate;
    await salvaInSerie(modificate, 'computo.err.ricarico');
  };

  const rinominaCapitolo = async (vecchio: string, testo: string) => {
    rinomina.value = null;
    const nuovo = trimSpazi(testo);
    if (!nuovo || nuovo === vecchio) return;
    vuoti.value = [...new Set(vuoti.value.map((v) => (v === vecchio ? nuovo : v)))];
    if (attivo.value === vecchio && vecchio !== '') attivo.value = nuovo;
    const modificate = righe.value.filter((r) => capitoloDi(r) === vecchio).map((r) => ({ ...r, capitolo: nuovo }));
    if (modificate.length === 0) return;
    const ids = new Map(modificate.map((r) => [r.id, r]));
    righe.value = righe.value.map((r) => ids.get(r.id) ?? r);
    try {
      for (const r of modificate) await inviaRiga(r);
      await ricarica();
      toast(t('computo.sezione.rinominata', nuovo), 'success');
    } catch (e) {
      toast(t('computo.err.rinomina', errore(e)), 'error');
      await ricarica();
    }
  };

  const spostaInCapitolo = async (id: string, verso: string) => {
    const r = righe.value.find((x) => x.id === id);
    if (!r || capitoloDi(r) === verso) return;
    const lasciato = capitoloDi(r);
    const nuova = { ...r, capitolo: verso === '' ? null : verso };
    sostituisci(nuova);
    const restanti = righe.value.filter((x) => capitoloDi(x) === lasciato).length;
    let v = vuoti.value.filter((x) => x !== verso);
    if (lasciato !== '' && restanti === 0 && !v.includes(lasciato)) v = [...v, lasciato];
    vuoti.value = v;
    try {
      await inviaRiga(nuova);
      await ricarica();
      toast(verso === '' ? t('computo.voce.tolta') : t('computo.voce.spostata', verso), 'success');
    } catch (e) {
      toast(t('computo.err.spostamento', errore(e)), 'error');
      await ricarica();
    }
  };

  const spostaCapitolo = async (nome: string, su: boolean) => {
    try {
      await UiApi.moveCapitolo(computo.id, nome === '' ? null : nome, su);
      await ricarica();
    } catch (e) {
      erroreToast(e);
    }
  };

  const creaCapitolo = (nome: string) => {
    dialogoCapitolo.value = false;
    attivo.value = nome;
    const esiste = righe.value.some((r) => capitoloDi(r) === nome) || vuoti.value.includes(nome);
    if (!esiste) vuoti.value = [...vuoti.value, nome];
  };

  // The title goes through the rows' queue, so a quick second rename lands last; only the
  // answer to the latest one is shown, since an earlier answer holds the older title.
  const salvaTitolo = async (testo: string) => {
    const titolo = testo.trim();
    if (!titolo) return;
    try {
      const esito = await salvaTesto(computo.id, titolo, computo.titolo, (x) =>
        UiApi.updateComputo(computo.id, { titolo: x, fase: computo.fase ?? null }),
      );
      if (esito.tipo === 'salvato') onTitolo(esito.risposta);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elenco = righe.value;
  const conCapitoli = elenco.some((r) => capitoloDi(r) !== '') || vuoti.value.length > 0;
  const gruppi = conCapitoli ? gruppiCapitoli(elenco, vuoti.value) : [];
  const conTol = progetto.avvioProcedura !== null && progetto.avvioProcedura !== '';
  const conSic = elenco.some((r) => r.sicurezza);
  const colonne = 7 + (conTol ? 1 : 0) + (conSic ? 1 : 0);
  const totali = calcolaTotali(elenco, progetto.splitPayment);
  const senzaTol = elenco.filter((r) => r.tol === null).length;
  const sicSenzaVoce = elenco.filter((r) => r.sicurezza && r.sicVoce === null);

  const riga = (r: RigaComputo) => (
    <RigaView
      key={r.id}
      riga={r}
      espansa={espanse.value.has(r.id)}
      inserita={inserita.value === r.id}
      conTol={conTol}
      conSic={conSic}
      trascinabile={conCapitoli}
      colonne={colonne}
      azioni={azioni}
    />
  );

  // The table as a flat list of items (chapter headers, empty-chapter notes, rows), in
  // sections (one per chapter, or one for a bill without chapters): only the items near the
  // visible area are drawn, see useFinestra.
  const voci: Voce[] = [];
  const sezioni: Sezione[] = [];
  if (!conCapitoli) {
    for (const r of elenco) voci.push({ chiave: r.id, riga: r });
    sezioni.push({ gruppo: null, inizio: 0, fine: voci.length });
  }
  for (const g of gruppi) {
    const inizio = voci.length;
    voci.push({ chiave: `cap:${g.nome}`, testa: g });
    if (!chiusi.value.has(g.nome)) {
      if (g.righe.length === 0) voci.push({ chiave: `vuota:${g.nome}`, vuota: g });
      for (const r of g.righe) voci.push({ chiave: r.id, riga: r });
    }
    sezioni.push({ gruppo: g, inizio, fine: voci.length });
  }
  const testa = (g: GruppoCapitolo) => {
    const chiuso = chiusi.value.has(g.nome);
    const inRinomina = rinomina.value?.nome === g.nome;
    const eAttivo = g.nome !== '' && attivo.value === g.nome;
    const subtotale = sommaRighe(g.righe);
    return (
      <tr
        key={`cap:${g.nome}`}
        data-voce={`cap:${g.nome}`}
        class={`capitolo-testa${eAttivo ? ' attivo' : ''}${sopra.value === g.nome ? ' sopra' : ''}`}
        title={g.nome === '' ? undefined : t(eAttivo ? 'computo.cap.attiva.stop' : 'computo.cap.attiva')}
        onClick={() => {
          if (g.nome === '' || inRinomina) return;
          attivo.value = eAttivo ? null : g.nome;
        }}
        onDragOver={(e) => {
          e.preventDefault();
          sopra.value = g.nome;
        }}
        onDragLeave={() => (sopra.value = null)}
        onDrop={(e) => {
          e.preventDefault();
          sopra.value = null;
          const id = e.dataTransfer?.getData('text/x-riga') || e.dataTransfer?.getData('text/plain');
          if (id) void spostaInCapitolo(id, g.nome);
        }}
      >
        <td colSpan={colonne}>
          <button
            type="button"
            class="btn-icona"
            title={t(chiuso ? 'computo.cap.apri' : 'computo.cap.chiudi')}
            onClick={(e) => {
              e.stopPropagation();
              const s = new Set(chiusi.value);
              if (chiuso) s.delete(g.nome);
              else s.add(g.nome);
              chiusi.value = s;
            }}
          >
            {chiuso ? '▸' : '▾'}
          </button>
          {inRinomina ? (
            <input
              type="text"
              name="rinomina-capitolo"
              autoFocus
              value={rinomina.value!.testo}
              onClick={(e) => e.stopPropagation()}
              onInput={(e) => (rinomina.value = { nome: g.nome, testo: e.currentTarget.value })}
              onKeyDown={(e) => {
                if (e.key === 'Enter') e.currentTarget.blur();
                if (e.key === 'Escape') rinomina.value = null;
              }}
              onBlur={(e) => {
                if (rinomina.value?.nome === g.nome) void rinominaCapitolo(g.nome, e.currentTarget.value);
              }}
            />
          ) : (
            <span
              class="capitolo-nome"
              title={t(g.nome === '' ? 'computo.cap.nomina.dblclic' : 'computo.cap.rinomina.dblclic')}
              onDblClick={(e) => {
                e.stopPropagation();
                rinomina.value = { nome: g.nome, testo: g.nome };
              }}
            >
              {g.nome === '' ? t('computo.senzaSezione') : g.nome}
            </span>
          )}
          <button
            type="button"
            class="btn-icona"
            title={t(g.nome === '' ? 'computo.cap.raccogli' : 'computo.cap.rinomina')}
            onClick={(e) => {
              e.stopPropagation();
              rinomina.value = { nome: g.nome, testo: g.nome };
            }}
          >
            ✎
          </button>
          {g.righe.length > 0 && gruppi.length > 1 && (
            <>
              <button
                type="button"
                class="btn-icona"
                title={t('computo.cap.su')}
                onClick={(e) => {
                  e.stopPropagation();
                  void spostaCapitolo(g.nome, true);
                }}
              >
                ▲
              </button>
              <button
                type="button"
                class="btn-icona"
                title={t('computo.cap.giu')}
                onClick={(e) => {
                  e.stopPropagation();
                  void spostaCapitolo(g.nome, false);
                }}
              >
                ▼
              </button>
            </>
          )}
          {chiuso && <span class="nota">{tPlurale('computo.conteggio.voci', g.righe.length)}</span>}
          <span class="numero capitolo-subtotale">{UiFormat.eur(subtotale)}</span>
        </td>
      </tr>
    );
  };

  const voce = (v: Voce) => {
    if ('riga' in v) return riga(v.riga);
    if ('testa' in v) return testa(v.testa);
    return (
      <tr key={v.chiave} data-voce={v.chiave}>
        <td colSpan={colonne} class="vuoto">
          {t('computo.sezione.vuota')}
        </td>
      </tr>
    );
  };

  const cerca = (
    <div class="computo-cerca">
      {VociSearchPanelSlot && <VociSearchPanelSlot projectId={progetto.id} onInserisci={(v) => void voceDaPrezzario(v)} />}
      <p class="nota">{t('computo.nonAListino')}</p>
      <div class="computo-cerca-azioni">
        <button type="button" class="btn" name="voceAMano" onClick={() => void voceAMano()}>
          {t('computo.panel.voceMano')}
        </button>
        <button type="button" class="btn" name="voceAnalisi" onClick={apriAnalisi}>
          {t('computo.panel.voceAnalisi')}
        </button>
        <button type="button" class="btn" onClick={() => (dialogoCapitolo.value = true)}>
          {t('computo.panel.capitolo')}
        </button>
      </div>
    </div>
  );

  return (
    <div class="computo-corpo">
      <section class="computo-editor card" data-computo-editor={computo.id}>
        <div class="computo-toolbar">
          <TestoInput
            name="titolo-computo"
            class="computo-titolo-campo"
            value={computo.titolo}
            placeholder={t('computo.titolo.ph')}
            onLascia={salvaTitolo}
            onKeyDown={(e) => {
              if (e.key === 'Enter') e.currentTarget.blur();
            }}
          />
          <button type="button" class="btn" onClick={() => (dialogoCapitolo.value = true)}>
            {t('computo.tb.capitolo')}
          </button>
          {conTol && (
            <button type="button" class="btn" onClick={() => (dialogoRevisione.value = true)}>
              {t('computo.tb.revisione')}
            </button>
          )}
          {annulla.value.length > 0 && (
            <button type="button" class="btn" title={t('computo.undo.tit')} onClick={() => void ripristina()}>
              {t('computo.undo')}
            </button>
          )}
          <span class="nota">{t('computo.stampaNota')}</span>
          {attivo.value !== null && (
            <span class="sezione-attiva">
              {t('computo.sezioneAttiva', attivo.value)}
              <button
                type="button"
                class="btn-icona"
                title={t('computo.sezioneAttiva.stop')}
                onClick={() => (attivo.value = null)}
              >
                ✕
              </button>
            </span>
          )}
          <span class="conteggi">
            {tPlurale('computo.conteggio.voci', elenco.length)}
            {conCapitoli && ` · ${tPlurale('computo.conteggio.capitoli', gruppi.length)}`}
          </span>
        </div>

        {conTol && senzaTol > 0 && <Avviso grado="warn" titolo={tPlurale('computo.tol.senza', senzaTol, elenco.length)} />}
        {sicSenzaVoce.length > 0 && (
          <Avviso
            grado="warn"
            titolo={t('computo.sic.manca.tit')}
            testo={
              <>
                {tPlurale(
                  'computo.sic.manca.testo',
                  sicSenzaVoce.length,
                  UiFormat.eur(sommaRighe(sicSenzaVoce)),
                )}{' '}
                {t('computo.sic.manca.regola')}
              </>
            }
          />
        )}
        <AvvisiPrezzari avvisi={avvisi.value} />

        <table class="computo-tabella" ref={tabella}>
          {/* Fixed widths: the columns must not change with the rows drawn while scrolling. */}
          <colgroup>
            <col class="col-maniglie" />
            <col class="col-codice" />
            <col />
            <col class="col-um" />
            <col class="col-qty" />
            <col class="col-prezzo" />
            <col class="col-importo" />
            {conTol && <col class="col-tol" />}
            {conSic && <col class="col-sic" />}
          </colgroup>
          <thead>
            <tr>
              <th />
              <th>{t('doc.col.codice')}</th>
              <th>{t('doc.col.descrizione')}</th>
              <th>{t('doc.col.um')}</th>
              <th>{t('doc.col.quantita')}</th>
              <th>{t('computo.col.prezzoUnit')}</th>
              <th>{t('doc.col.importo')}</th>
              {conTol && <th title={t('computo.tol.aiuto')}>{t('computo.col.tol')}</th>}
              {conSic && <th title={t('computo.sic.voce')}>{t('stampa.sic.colVoce')}</th>}
            </tr>
          </thead>
          {caricato.value && elenco.length === 0 && !conCapitoli && (
            <tbody>
              <tr>
                <td colSpan={colonne} class="vuoto">
                  {t('computo.vuoto')}
                </td>
              </tr>
            </tbody>
          )}
          <RigheInFinestra
            voci={voci}
            sezioni={sezioni}
            colonne={colonne}
            tabella={tabella}
            disegna={voce}
            avvicina={avvicina}
          />
        </table>

        <div class="computo-totali">
          <div class="tot-riga" data-tot="imponibile">
            <span>{t('computo.tot.imponibile')}</span>
            <span class="numero">{UiFormat.eur(totali.imponibile)}</span>
          </div>
          {totali.sicurezza > 0 && (
            <div class="tot-riga" data-tot="sicurezza">
              <span>{t('computo.tot.sicurezza')}</span>
              <span class="numero">{UiFormat.eur(totali.sicurezza)}</span>
            </div>
          )}
          <div class="tot-riga">
            <span>{t('computo.tot.ivaTutte')}</span>
            <span>
              <IvaSelect value={ivaTutte.value} onChange={(v) => (ivaTutte.value = v)} />
              <button type="button" class="btn btn-piccolo" onClick={() => void applicaIva()}>
                {t('computo.tot.applica')}
              </button>
            </span>
          </div>
          {totali.gruppi.map((g) => (
            <div class="tot-riga" data-tot="iva-su">
              <span>{t('computo.tot.ivaSu', UiFormat.cifra(g.aliquota, 'aliquota'), UiFormat.eur(g.imponibile))}</span>
              <span class="numero">{UiFormat.eur(g.iva)}</span>
            </div>
          ))}
          <div class="tot-riga" data-tot="totIva">
            <span>{t('computo.tot.totIva')}</span>
            <span class="numero">{UiFormat.eur(totali.totIva)}</span>
          </div>
          {progetto.splitPayment && (
            <div class="tot-riga">
              <span>{t('computo.tot.split')}</span>
              <span>—</span>
            </div>
          )}
          <div class="tot-riga tot-generale" data-tot="totale">
            <span>{t('computo.tot.totale')}</span>
            <span class="numero">
              {UiFormat.eur(totali.totale)}
              {progetto.splitPayment && ` ${t('computo.tot.aCaricoImpresa')}`}
            </span>
          </div>
        </div>
        <div class="computo-stato" data-stato-computo>
          <span>
            {conDuePunti(t('computo.tot.imponibile'))} {UiFormat.eur(totali.imponibile)}
          </span>
          <span>
            {conDuePunti(t('computo.tot.totIva'))} {UiFormat.eur(totali.totIva)}
          </span>
          <span>
            {conDuePunti(t('computo.tot.totale'))} {UiFormat.eur(totali.totale)}
          </span>
        </div>
        <StampaComputo progetto={progetto} computo={computo} righe={elenco} totali={totali} />
      </section>
      {pannello(cerca)}
      {dialogoRevisione.value && (
        <RevisionePanel
          computoId={computo.id}
          projectId={progetto.id}
          docLang={progetto.docLang}
          onClose={() => (dialogoRevisione.value = false)}
        />
      )}
      {dialogoCapitolo.value && (
        <CapitoliDialog onCrea={creaCapitolo} onClose={() => (dialogoCapitolo.value = false)} />
      )}
      {sceltaAnalisi.value && AnalisiPickDialogSlot && (
        <AnalisiPickDialogSlot
          computoId={computo.id}
          ivaDefault={progetto.ivaDefault}
          capitoloAttivo={attivo.value}
          onInserita={(riga) => {
            righe.value = [...righe.value.filter((r) => r.id !== riga.id), riga];
            mostraAggiunta(riga.id, fermoAnalisi.current);
          }}
          onClose={() => (sceltaAnalisi.value = false)}
        />
      )}
    </div>
  );
}
