// The page that turns a workbook, delimited text or PDF price list into a new price list: the
// file (chosen or dropped), its first rows and the column mapping (proposed by the program from
// the file's header and contents, or from a saved profile) or the PDF layout, the analysis of the whole file 250 ms after the last
// change, and the import under a veil. The price-lists view shows it in place of its content.
// (1) Only the answer of the latest analysis is shown: a late answer of a superseded one is
//     dropped. (2) While the import runs the page cannot be left.
import { useSignal } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { CampoAnno } from '../../components/CampoAnno';
import { Modal } from '../../components/Modal';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useRifiutoAllaPressione } from '../../hooks/useRifiutoAllaPressione';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { apriFile } from '../../lib/dialoghiFile';
import { UiFormat } from '../../lib/formati';
import {
  ePdf,
  ESTENSIONI_IMPORT,
  etichettaColonna,
  MAPPA_INIZIALE,
  mappaDaProfilo,
  metaDaTesti,
  nomeDaPercorso,
  PDF_TEMPLATES,
  righeIntestazione,
  type AnteprimaFoglio,
  type ColumnMapping,
  type ImportPreview,
  type ImportProfile,
  type PdfTemplate,
  type VoceImportata,
} from '../../lib/importPrezzario';
import { tPlurale, tPluraleScritto } from '../../lib/testi';
import { nomeFile } from '../../lib/nomiFile';
import type { Prezzario } from '../../lib/tipi';
import { focusUnaVolta } from '../../lib/fuoco';
import { CampiStruttura } from './CampiStruttura';
import { ColonneCampo, RiepilogoImport, SegnaliImport } from './LetturaImport';
import { PaginaLetta } from './PaginaLetta';
import './importWizard.css';

export interface PropsImportWizard {
  onDone: (p: Prezzario) => void;
  onCancel: () => void;
}

const ATTESA_ANALISI_MS = 250;

type CampoColonna = 'colCodice' | 'colDescrizione' | 'colUm' | 'colPrezzo' | 'colCapitolo' | 'colMdo' | 'colIntroduzione';

// The code, the description and the chapter may join several columns (the chapter two levels).
const CAMPI: { campo: CampoColonna; chiave: string; opzionale: boolean; multiplo?: number }[] = [
  { campo: 'colCodice', chiave: 'doc.col.codice', opzionale: true, multiplo: 6 },
  { campo: 'colDescrizione', chiave: 'imp.map.descrizione', opzionale: false, multiplo: 6 },
  { campo: 'colUm', chiave: 'doc.col.um', opzionale: true },
  { campo: 'colPrezzo', chiave: 'imp.map.prezzo', opzionale: false },
  { campo: 'colCapitolo', chiave: 'imp.map.capitolo', opzionale: true, multiplo: 2 },
  { campo: 'colMdo', chiave: 'imp.map.mdo', opzionale: true },
  { campo: 'colIntroduzione', chiave: 'imp.map.introduzione', opzionale: true },
];

function leggiComeDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const lettore = new FileReader();
    lettore.onload = () => resolve(String(lettore.result));
    lettore.onerror = () => reject(lettore.error?.message ?? 'FileReader');
    lettore.readAsDataURL(file);
  });
}

function prossimoFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

export function ImportWizard({ onDone, onCancel }: PropsImportWizard) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const path = useSignal<string | null>(null);
  const pdf = useSignal(false);
  const template = useSignal<PdfTemplate>('tabellare');
  const anteprima = useSignal<AnteprimaFoglio | null>(null);
  // Hidden sheets are listed only when the user asks for them.
  const conNascosti = useSignal(false);
  const mappa = useSignal<ColumnMapping>(MAPPA_INIZIALE);
  const analisi = useSignal<ImportPreview | null>(null);
  const analizzando = useSignal(false);
  const importando = useSignal(false);
  const velo = useSignal<string | null>(null);
  const profili = useSignal<ImportProfile[]>([]);
  const dialogoProfilo = useSignal(false);
  const nomeProfilo = useSignal('');
  const salvandoProfilo = useSignal(false);
  const trascinando = useSignal(false);
  const nome = useSignal('');
  const fonte = useSignal('');
  const anno = useSignal<number | null>(null);
  const rifiuto = useRifiutoAllaPressione();
  const regione = useSignal('');
  const ultimaAnalisi = useRef(0);
  // The sample item of a printed list whose page is shown.
  const voceSullaPagina = useSignal<VoceImportata | null>(null);

  useEffect(() => {
    UiApi.listImportProfiles().then(
      (elenco) => (profili.value = Array.isArray(elenco) ? elenco : []),
      () => (profili.value = []),
    );
  }, []);

  // One analysis 250 ms after the last change; every change makes earlier answers stale.
  const p = path.value;
  const conAnteprima = anteprima.value !== null;
  useEffect(() => {
    const mia = ++ultimaAnalisi.current;
    if (!p || (!pdf.value && !conAnteprima)) {
      analizzando.value = false;
      return;
    }
    analizzando.value = true;
    const chiamata = pdf.value
      ? () => UiApi.importPdfAnalyze(p, template.value)
      : ((m: ColumnMapping) => () => UiApi.importAnalyze(p, m))(mappa.value);
    const timer = setTimeout(() => {
      chiamata().then(
        (risposta) => {
          if (ultimaAnalisi.current !== mia) return;
          analisi.value = risposta;
          analizzando.value = false;
        },
        (errore) => {
          if (ultimaAnalisi.current !== mia) return;
          analizzando.value = false;
          toast(t('imp.err.analisi', String(errore)), 'error');
        },
      );
    }, ATTESA_ANALISI_MS);
    return () => clearTimeout(timer);
  }, [p, pdf.value, template.value, mappa.value, conAnteprima]);

  async function usaFile(scelto: string) {
    if (nome.peek().trim() === '') nome.value = nomeDaPercorso(scelto, t('imp.nomeDefault'));
    path.value = scelto;
    analisi.value = null;
    voceSullaPagina.value = null;
    if (ePdf(scelto)) {
      pdf.value = true;
      anteprima.value = null;
      return;
    }
    pdf.value = false;
    anteprima.value = null;
    conNascosti.value = false;
    try {
      // Both at once, so the first analysis already runs with the proposed mapping.
      const [a, proposta] = await Promise.all([UiApi.importPreview(scelto, null), UiApi.importGuessMapping(scelto, null)]);
      if (path.peek() !== scelto) return;
      // The proposal may read another sheet than the first (a cover before the list): the
      // preview shows the sheet whose rows the mapping numbers.
      const daMostrare = proposta.sheet !== null && proposta.sheet !== a.sheet ? await UiApi.importPreview(scelto, proposta.sheet) : a;
      if (path.peek() !== scelto) return;
      anteprima.value = daMostrare;
      mappa.value = proposta;
    } catch (errore) {
      if (path.peek() === scelto) toast(t('imp.err.lettura', String(errore)), 'error');
    }
  }

  async function scegliFile() {
    const scelto = await apriFile({ filters: [{ name: t('imp.filtro'), extensions: ESTENSIONI_IMPORT }] });
    if (typeof scelto === 'string') await usaFile(scelto);
  }

  async function rilascia(e: DragEvent) {
    e.preventDefault();
    trascinando.value = false;
    const file = e.dataTransfer?.files?.[0];
    if (!file) return;
    try {
      const salvato = await UiApi.saveTempImport(await leggiComeDataUrl(file), file.name);
      await usaFile(salvato);
    } catch (errore) {
      erroreToast(errore);
    }
  }

  async function cambiaFoglio(foglio: string, nascosti = conNascosti.peek()) {
    const percorso = path.peek();
    if (!percorso) return;
    try {
      // Another sheet gets its own proposal: it may hold its header and columns elsewhere. One
      // sheet chosen is that sheet alone, not the workbook's sheets read as one list.
      const altro = foglio !== anteprima.peek()?.sheet;
      const [a, proposta] = await Promise.all([
        UiApi.importPreview(percorso, foglio, nascosti),
        altro ? UiApi.importGuessMapping(percorso, foglio) : Promise.resolve(mappa.peek()),
      ]);
      conNascosti.value = nascosti;
      if (path.peek() !== percorso) return;
      anteprima.value = a;
      if (altro) mappa.value = { ...proposta, sheet: foglio, fogli: null };
    } catch (errore) {
      toast(t('imp.err.lettura', String(errore)), 'error');
    }
  }

  function applicaProfilo(id: string) {
    const profilo = profili.peek().find((x) => x.id === id);
    if (!profilo) return;
    const m = mappaDaProfilo(profilo.mapping, anteprima.peek());
    if (!m) {
      toast(t('imp.profilo.nonValido'), 'error');
      return;
    }
    mappa.value = m;
    toast(t('imp.profilo.applicato', profilo.nome), 'success');
  }

  async function salvaProfilo() {
    const n = nomeProfilo.peek().trim();
    if (n === '' || salvandoProfilo.peek()) return;
    salvandoProfilo.value = true;
    try {
      const salvato = await UiApi.saveImportProfile(n, JSON.stringify(mappa.peek()));
      profili.value = [...profili.peek(), salvato];
      dialogoProfilo.value = false;
      toast(t('imp.profilo.salvato'), 'success');
    } catch (errore) {
      erroreToast(errore);
    } finally {
      salvandoProfilo.value = false;
    }
  }

  async function importa() {
    const percorso = path.peek();
    if (!percorso || nome.peek().trim() === '' || importando.peek() || rifiuto.rifiutato()) return;
    importando.value = true;
    const a = analisi.peek();
    velo.value = a ? tPluraleScritto('imp.attesa.conVoci', a.valid, UiFormat.num(a.valid, 0)) : t('imp.attesa.generico');
    try {
      await prossimoFrame();
      const meta = metaDaTesti(nome.peek(), fonte.peek(), anno.peek(), regione.peek());
      const nuovo = pdf.peek()
        ? await UiApi.importPdfCommit(percorso, template.peek(), meta)
        : await UiApi.importCommit(percorso, mappa.peek(), meta);
      toast(tPlurale('imp.fatto', nuovo.vociCount), 'success');
      onDone(nuovo);
    } catch (errore) {
      toast(t('imp.err.import', String(errore)), 'error');
    } finally {
      importando.value = false;
      velo.value = null;
    }
  }

  const a = anteprima.value;
  const m = mappa.value;
  const an = analisi.value;
  const valide = an?.valid ?? 0;
  const importabile = !!p && nome.value.trim() !== '' && valide > 0 && !importando.value;
  const imposta = (campo: CampoColonna, valore: string) => {
    mappa.value = { ...mappa.peek(), [campo]: valore === '' ? null : Number(valore) };
  };
  const cambiaMappa = (parte: Partial<ColumnMapping>) => (mappa.value = { ...mappa.peek(), ...parte });
  const fogliLetti = m.fogli && m.fogli.length > 1 ? m.fogli : null;

  return (
    <div class="imp-pagina" data-testid="import-wizard">
      <div class="imp-barra">
        <button type="button" class="btn btn-ghost" name="indietro" disabled={importando.value} onClick={onCancel}>
          {t('imp.indietro')}
        </button>
        <div>
          <h1 class="imp-titolo">{t('imp.titolo')}</h1>
          <p class="nota imp-sottotitolo">{t('imp.sottotitolo')}</p>
        </div>
        <span class="spazio" />
        {p && (
          <span class="imp-file" title={p}>
            {nomeFile(p)}
            <button type="button" class="btn btn-sm" name="cambiaFile" disabled={importando.value} onClick={() => void scegliFile()}>
              {t('imp.scegliFile')}
            </button>
          </span>
        )}
      </div>

      {!pdf.value && !a && (
        <button
          type="button"
          class={`card imp-scelta${trascinando.value ? ' imp-scelta-sopra' : ''}`}
          name="scegliFile"
          onClick={() => void scegliFile()}
          onDragOver={(e) => {
            e.preventDefault();
            trascinando.value = true;
          }}
          onDragLeave={() => (trascinando.value = false)}
          onDrop={(e) => void rilascia(e)}
        >
          <span class="imp-scelta-icona">⤓</span>
          <span class="imp-scelta-testo">
            {t('imp.scegliFile')} <span class="nota">{t('imp.trascina')}</span>
          </span>
          <span class="nota">{t('imp.estensioni')}</span>
        </button>
      )}

      {pdf.value && (
        <section class="card">
          <h2 class="card-titolo">{t('imp.pdf.tit')}</h2>
          <p class="nota">{t('imp.pdf.desc')}</p>
          <div class="imp-template">
            {PDF_TEMPLATES.map((x) => (
              <button
                key={x}
                type="button"
                name={`template-${x}`}
                class={`imp-template-scelta${template.value === x ? ' scelto' : ''}`}
                aria-pressed={template.value === x}
                onClick={() => (template.value = x)}
              >
                <strong>{t(`imp.pdf.${x}`)}</strong>
                <span class="nota">{t(`imp.pdf.${x}.d`)}</span>
              </button>
            ))}
          </div>
        </section>
      )}

      {a && (
        <>
          <div class="imp-anteprima" data-testid="anteprima-foglio">
            <table class="tabella imp-tabella">
              <thead>
                <tr>
                  <th class="imp-num">#</th>
                  {Array.from({ length: a.nCols }, (_, i) => (
                    <th key={i}>{t('imp.col', i + 1)}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {a.rows.map((riga, r) => (
                  <tr key={r} class={r < m.headerRows ? 'imp-intestazione' : undefined}>
                    <td class="imp-num">{r + 1}</td>
                    {riga.map((c, i) => (
                      <td key={i} title={c.length > 40 ? c : undefined}>
                        {c.slice(0, 40)}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <p class="nota imp-righe">
            {tPluraleScritto('imp.anteprima.righe', a.totalRows, UiFormat.num(a.totalRows, 0), a.format.toUpperCase())}
            {a.sheets.length > 1 && (
              <>
                {t('imp.foglio')}{' '}
                <select name="foglio" value={a.sheet} onChange={(e) => void cambiaFoglio(e.currentTarget.value)}>
                  {a.sheets.map((s) => (
                    <option key={s} value={s}>
                      {a.fogliNascosti?.includes(s) ? t('imp.foglioNascosto', s) : s}
                    </option>
                  ))}
                </select>
              </>
            )}
            {(a.fogliNascosti?.length ?? 0) > 0 && (
              <label class="imp-nascosti">
                {' '}
                <input
                  type="checkbox"
                  name="fogliNascosti"
                  checked={conNascosti.value}
                  onChange={(e) => void cambiaFoglio(a.sheet, e.currentTarget.checked)}
                />{' '}
                {t('imp.mostraNascosti', UiFormat.num(a.fogliNascosti?.length ?? 0, 0))}
              </label>
            )}
          </p>
          {fogliLetti && (
            <p class="nota imp-fogli" data-testid="fogli-letti">
              {tPluraleScritto('imp.fogli', fogliLetti.length, UiFormat.num(fogliLetti.length, 0))}{' '}
              <button
                type="button"
                class="btn btn-sm"
                name="soloUnFoglio"
                onClick={() => cambiaMappa({ fogli: null, sheet: a.sheet })}
              >
                {t('imp.fogli.soloUno', a.sheet)}
              </button>
            </p>
          )}

          <section class="card">
            <h2 class="card-titolo">{t('imp.mappa.tit')}</h2>
            <div class="imp-mappa">
              <label class="campo">
                <span>{t('imp.map.headerRows')}</span>
                <input
                  type="number"
                  name="headerRows"
                  min={0}
                  value={m.headerRows}
                  onInput={(e) => (mappa.value = { ...mappa.peek(), headerRows: righeIntestazione(e.currentTarget.value) })}
                />
              </label>
              {CAMPI.map(({ campo, chiave, opzionale, multiplo }) =>
                multiplo && campo !== 'colUm' && campo !== 'colPrezzo' && campo !== 'colMdo' && campo !== 'colIntroduzione' ? (
                  <ColonneCampo
                    key={campo}
                    a={a}
                    mappa={m}
                    campo={campo}
                    etichetta={t(chiave)}
                    opzionale={opzionale}
                    massimo={multiplo}
                    onChange={(nuova) => (mappa.value = nuova)}
                  />
                ) : (
                <label class="campo" key={campo}>
                  <span>{t(chiave)}</span>
                  <select name={campo} value={m[campo] ?? ''} onChange={(e) => imposta(campo, e.currentTarget.value)}>
                    {opzionale && <option value="">{t('imp.nessuna')}</option>}
                    {Array.from({ length: a.nCols }, (_, i) => (
                      <option key={i} value={i}>
                        {etichettaColonna(a, m.headerRows, i, t('imp.col', i + 1))}
                      </option>
                    ))}
                  </select>
                </label>
                ),
              )}
              {(m.colonneCodice?.length ?? 0) > 1 && (
                <label class="campo">
                  <span>{t('imp.map.separatore')}</span>
                  <input
                    name="separatoreCodice"
                    class="imp-separatore"
                    maxLength={3}
                    value={m.separatoreCodice ?? '.'}
                    onInput={(e) => cambiaMappa({ separatoreCodice: e.currentTarget.value })}
                  />
                </label>
              )}
              <label class="campo">
                <span>{t('imp.map.decimale')}</span>
                <select name="decimal" value={m.decimal} onChange={(e) => (mappa.value = { ...mappa.peek(), decimal: e.currentTarget.value })}>
                  <option value=",">{t('imp.map.virgola')}</option>
                  <option value=".">{t('imp.map.punto')}</option>
                </select>
              </label>
              <CampiStruttura mappa={m} onChange={(parte) => (mappa.value = { ...mappa.peek(), ...parte })} />
            </div>
            <div class="imp-spunte">
              {m.colMdo !== null && (
                <label class="spunta">
                  <input
                    type="checkbox"
                    name="mdoImporto"
                    checked={m.mdoImporto ?? false}
                    onChange={(e) => cambiaMappa({ mdoImporto: e.currentTarget.checked })}
                  />
                  {t('imp.map.mdoImporto')}
                </label>
              )}
              {m.colMdo !== null && (
                <label class="spunta">
                  <input
                    type="checkbox"
                    name="mdoFrazione"
                    checked={m.mdoFrazione ?? false}
                    onChange={(e) => cambiaMappa({ mdoFrazione: e.currentTarget.checked })}
                  />
                  {t('imp.map.mdoFrazione')}
                </label>
              )}
              <label class="spunta">
                <input
                  type="checkbox"
                  name="capitoloDaTitoli"
                  checked={m.capitoloDaTitoli ?? false}
                  onChange={(e) => cambiaMappa({ capitoloDaTitoli: e.currentTarget.checked })}
                />
                {t('imp.map.capitoloDaTitoli')}
              </label>
              {a.sheets.length > 1 && (
                <label class="spunta">
                  <input
                    type="checkbox"
                    name="capitoloDaFoglio"
                    checked={m.capitoloDaFoglio ?? false}
                    onChange={(e) => cambiaMappa({ capitoloDaFoglio: e.currentTarget.checked })}
                  />
                  {t('imp.map.capitoloDaFoglio')}
                </label>
              )}
            </div>
            <div class="imp-profili">
              {profili.value.length > 0 && (
                <select
                  name="profilo"
                  value=""
                  onChange={(e) => {
                    const id = e.currentTarget.value;
                    e.currentTarget.value = '';
                    applicaProfilo(id);
                  }}
                >
                  <option value="">{t('imp.profilo.applica')}</option>
                  {profili.value.map((x) => (
                    <option key={x.id} value={x.id}>
                      {x.nome}
                    </option>
                  ))}
                </select>
              )}
              <button
                type="button"
                class="btn btn-sm"
                name="salvaProfilo"
                onClick={() => {
                  nomeProfilo.value = fonte.peek().trim() || nome.peek().trim() || '';
                  dialogoProfilo.value = true;
                }}
              >
                {t('imp.profilo.salva')}
              </button>
            </div>
          </section>
        </>
      )}

      {an && (
        <section class="card" data-testid="analisi-import">
          <div class="imp-kpi">
            <div>
              <div class="imp-cifra" data-kpi="total">{UiFormat.num(an.total, 0)}</div>
              <span class="nota">{t('imp.kpi.totali')}</span>
            </div>
            <div>
              <div class="imp-cifra" data-kpi="valid">{UiFormat.num(an.valid, 0)}</div>
              <span class="pill pill-sage">{t('imp.kpi.valide')}</span>
            </div>
            <div>
              <div class="imp-cifra" data-kpi="invalid">{UiFormat.num(an.invalid, 0)}</div>
              {an.invalid > 0 ? <span class="pill pill-warn">{t('imp.kpi.errori')}</span> : <span class="nota">{t('imp.kpi.errori')}</span>}
            </div>
            {(an.prezziDubbi ?? 0) > 0 && (
              <span class="pill pill-warn" data-testid="prezzi-dubbi">
                {tPluraleScritto('imp.prezziDubbi', an.prezziDubbi ?? 0, UiFormat.num(an.prezziDubbi ?? 0, 0))}
              </span>
            )}
            {(an.prezziInLettereDiversi ?? 0) > 0 && (
              <span class="pill pill-warn" data-testid="prezzi-lettere">
                {tPluraleScritto('imp.prezziInLettereDiversi', an.prezziInLettereDiversi ?? 0, UiFormat.num(an.prezziInLettereDiversi ?? 0, 0))}
              </span>
            )}
            {analizzando.value && <span class="nota imp-analizzando">{t('imp.analisi')}</span>}
          </div>
          <RiepilogoImport an={an} />
          <SegnaliImport an={an} />
          {an.daIntestazioni !== undefined && (
            <p class="nota" data-testid="testi-da">
              {tPlurale('imp.testiDa', an.daIntestazioni, UiFormat.num(an.daContinuazione ?? 0, 0))}
            </p>
          )}
          {(an.nonValide?.length ?? 0) > 0 && (
            <details class="imp-non-valide" data-testid="righe-non-valide">
              <summary>{t('imp.nonValide', UiFormat.num(an.nonValide?.length ?? 0, 0), UiFormat.num(an.invalid, 0))}</summary>
              <table class="tabella">
                <thead>
                  <tr>
                    <th style={{ width: '80px' }}>{t('imp.col.riga')}</th>
                    <th style={{ width: '130px' }}>{t('doc.col.codice')}</th>
                    <th>{t('imp.col.esito')}</th>
                  </tr>
                </thead>
                <tbody>
                  {an.nonValide?.map((r, i) => (
                    <tr key={i}>
                      <td>{r.riga}</td>
                      <td class="imp-codice">{r.codice ?? '—'}</td>
                      <td>{r.errore}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </details>
          )}
          <table class="tabella imp-campione">
            <thead>
              <tr>
                <th style={{ width: '130px' }}>{t('doc.col.codice')}</th>
                <th>{t('doc.col.descrizione')}</th>
                <th style={{ width: '64px' }}>{t('doc.col.um')}</th>
                <th class="destra" style={{ width: '110px' }}>{t('doc.col.prezzo')}</th>
                <th class="destra" style={{ width: '80px' }}>{t('imp.map.mdo')}</th>
                <th style={{ width: '160px' }}>{t('imp.map.capitolo')}</th>
                <th style={{ width: '170px' }}>{t('imp.col.esito')}</th>
              </tr>
            </thead>
            <tbody>
              {an.sample.map((v, i) => {
                // A printed list's item opens its page, with what was read drawn over it.
                const suPagina = pdf.value && v.pagina !== undefined;
                const apri = () => (voceSullaPagina.value = v);
                return (
                  <tr
                    key={i}
                    data-campione={i}
                    class={suPagina ? 'imp-cliccabile' : undefined}
                    tabIndex={suPagina ? 0 : undefined}
                    title={suPagina ? t('imp.pagina.apri') : undefined}
                    onClick={suPagina ? apri : undefined}
                    onKeyDown={
                      suPagina
                        ? (e) => {
                            if (e.key === 'Enter' || e.key === ' ') {
                              e.preventDefault();
                              apri();
                            }
                          }
                        : undefined
                    }
                  >
                    <td class="imp-codice" data-campo="codice">{v.codice ?? '—'}</td>
                    <td>
                      {v.introduzione && (
                        <div class="nota imp-introduzione" data-campo="introduzione" title={v.introduzione}>
                          {v.introduzione}
                        </div>
                      )}
                      <div class="imp-descrizione" data-campo="descrizione" title={v.descrizione}>
                        {v.descrizione === '' ? '—' : v.descrizione}
                      </div>
                    </td>
                    <td data-campo="um">{v.um ?? '—'}</td>
                    <td class="destra" data-campo="prezzo">{v.prezzo === null ? '—' : UiFormat.prezzo(v.prezzo)}</td>
                    <td class="destra" data-campo="incidenzaMdo">
                      {v.incidenzaMdo === null || v.incidenzaMdo === 0 ? '—' : UiFormat.num(v.incidenzaMdo, 2)}
                    </td>
                    <td data-campo="capitolo">
                      <div class="imp-capitolo" title={v.capitolo ?? undefined}>
                        {v.capitolo ?? '—'}
                      </div>
                    </td>
                    <td>
                      {v.valid ? (
                        <span class="pill pill-sage">ok</span>
                      ) : (
                        <span class="pill pill-warn imp-esito" title={v.error ?? ''}>
                          {v.error ?? ''}
                        </span>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          {an.total > an.sample.length && (
            <p class="nota" data-testid="campione-mostrato">
              {tPluraleScritto(
                an.capitoliLetti === false ? 'imp.mostrate.senzaCapitoli' : 'imp.mostrate',
                an.total,
                UiFormat.num(an.total, 0),
                UiFormat.num(an.sample.length, 0),
              )}
            </p>
          )}
        </section>
      )}
      {!an && analizzando.value && <p class="nota imp-analizzando">{t('imp.analisi')}</p>}

      <section class="card">
        <h2 class="card-titolo">{t('imp.meta.tit')}</h2>
        <div class="imp-meta">
          <label class="campo">
            <span>{t('imp.meta.nome')}</span>
            <input name="nome" value={nome.value} onInput={(e) => (nome.value = e.currentTarget.value)} />
          </label>
          <label class="campo">
            <span>{t('imp.meta.fonte')}</span>
            <input
              name="fonte"
              value={fonte.value}
              placeholder={t('imp.meta.fonte.ph')}
              onInput={(e) => (fonte.value = e.currentTarget.value)}
            />
          </label>
          <label class="campo">
            <span>{t('imp.meta.anno')}</span>
            <CampoAnno name="anno" value={anno.value} onChange={(v) => (anno.value = v)} onRifiuto={rifiuto.segna} />
          </label>
          <label class="campo">
            <span>{t('imp.meta.regione')}</span>
            <input name="regione" value={regione.value} onInput={(e) => (regione.value = e.currentTarget.value)} />
          </label>
        </div>
        <div class="riga-bottoni imp-azioni">
          <button type="button" class="btn" name="annulla" disabled={importando.value} onClick={onCancel}>
            {t('com.annulla')}
          </button>
          <button type="button" class="btn btn-primary" name="importa" disabled={!importabile} {...rifiuto.bottone} onClick={() => void importa()}>
            {importando.value ? t('imp.inCorso') : tPlurale('imp.btn.importa', valide)}
          </button>
        </div>
      </section>

      {voceSullaPagina.value !== null && p !== null && pdf.value && (
        <PaginaLetta
          path={p}
          template={template.value}
          voce={voceSullaPagina.value}
          onClose={() => (voceSullaPagina.value = null)}
        />
      )}
      {dialogoProfilo.value && (
        <Modal titolo={t('imp.profilo.salva')} descrizione={t('imp.profilo.desc')} onClose={() => (dialogoProfilo.value = false)}>
          <label class="campo">
            <span>{t('imp.profilo.nome')}</span>
            <input
              name="nomeProfilo"
              value={nomeProfilo.value}
              placeholder={t('imp.profilo.ph')}
              ref={focusUnaVolta}
              onInput={(e) => (nomeProfilo.value = e.currentTarget.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') void salvaProfilo();
              }}
            />
          </label>
          <div class="riga-bottoni imp-azioni">
            <button type="button" class="btn" onClick={() => (dialogoProfilo.value = false)}>
              {t('com.annulla')}
            </button>
            <button
              type="button"
              class="btn btn-primary"
              name="confermaProfilo"
              disabled={nomeProfilo.value.trim() === '' || salvandoProfilo.value}
              onClick={() => void salvaProfilo()}
            >
              {t('com.salva')}
            </button>
          </div>
        </Modal>
      )}

      {velo.value && (
        <div class="imp-velo" role="alert" aria-busy="true">
          <div class="imp-velo-box">
            <p class="imp-velo-testo">{velo.value}</p>
            <p class="nota">{t('imp.velo.1')}</p>
            <p class="nota">{t('imp.velo.2')}</p>
          </div>
        </div>
      )}
    </div>
  );
}
