// Generate-all: the project's main documents written one after the other into one folder, each
// named "<number> - <document>.<format>" with the numbers "01", "02", … in the order below. The
// lists it needs are asked when it starts; a list that cannot be read counts as empty, as on the
// cards. A document that fails keeps its number and the run goes on with the next one.
import { UiApi } from '../../lib/api';
import { blocchiRelazione } from '../../lib/blocchiRelazione';
import { nomeFileSicuro, unisciPercorso } from '../../lib/nomiFile';
import { testiDocumentoPronti } from '../../lib/testiDocumento';
import type { Project } from '../../lib/tipi';
import { profiloMostraDocumento } from '../../stores/profilo';
import { sezioneVisibile, sezioni } from '../../stores/sezioni';
import { invoke } from '../../transport';
import { DOCUMENTI_PROGETTO, documentoListato } from './documentiProgetto';
import { testoRifiuto } from '../../lib/errori';

export type FormatoTutti = 'pdf' | 'docx';

export interface DocumentoDaGenerare {
  /** The document's name: the file's after its number, and the one an error names. */
  nome: string;
  /** Writes the document at `outPath`; absent when the document has no version in the format. */
  scrivi?: (outPath: string) => Promise<unknown>;
}

function comando(nome: string | undefined, argomenti: Record<string, unknown>): DocumentoDaGenerare['scrivi'] {
  return nome ? (outPath) => invoke<null>(nome, { ...argomenti, outPath }) : undefined;
}

function oVuoto<T>(richiesta: Promise<T[]>): Promise<T[]> {
  return richiesta.catch(() => []);
}

/** What generate-all writes for `progetto` in `formato`, in its order. */
export async function documentiDaGenerare(progetto: Project, formato: FormatoTutti): Promise<DocumentoDaGenerare[]> {
  const projectId = progetto.id;
  const [relazioni, computi, preventivi, economia, ferri] = await Promise.all([
    oVuoto(UiApi.listRelazioni(projectId)),
    oVuoto(UiApi.listComputi(projectId)),
    oVuoto(UiApi.listPreventivi(projectId)),
    oVuoto(UiApi.listListeEconomia(projectId)),
    oVuoto(UiApi.listFerriListe(projectId)),
  ]);
  // Named in the project's documents language, as the documents themselves are written.
  const t = await testiDocumentoPronti(progetto.docLang);
  const accese = sezioni.peek();
  const pdf = formato === 'pdf';
  const carte = DOCUMENTI_PROGETTO.filter((d) => documentoListato(d, progetto.profilo, accese)).map((d) => ({
    id: d.id,
    nome: t(d.chiaveTitolo),
    scrivi: comando((d.comandi as Partial<Record<FormatoTutti, string>>)[formato], { projectId }),
  }));
  const out: DocumentoDaGenerare[] = [];

  out.push(...carte.filter((c) => c.id === 'elencoElaborati'));
  // Every report, whatever the reports section: its blocks are made now, from the stored body.
  for (const r of relazioni) {
    out.push({
      nome: r.titolo,
      scrivi: async (outPath) =>
        invoke<null>(pdf ? 'export_relazione_rich_pdf' : 'export_relazione_rich_docx', {
          relazioneId: r.id,
          outPath,
          blocks: await blocchiRelazione(r.corpo),
        }),
    });
  }
  out.push(...carte.filter((c) => c.id !== 'elencoElaborati'));
  if (sezioneVisibile(accese, 'economia')) {
    for (const l of economia)
      out.push({
        nome: t('elab.file.economia', l.titolo),
        scrivi: comando(pdf ? 'export_economia_pdf' : 'export_economia_docx', { listaId: l.id }),
      });
  }
  for (const l of ferri)
    out.push({
      nome: t('elab.file.ferri', l.titolo),
      scrivi: comando(pdf ? 'export_ferri_pdf' : 'export_ferri_docx', { listaId: l.id }),
    });
  if (sezioneVisibile(accese, 'preventivo')) {
    for (const p of preventivi)
      out.push({
        nome: p.numero ? t('elab.file.preventivoN', p.numero) : t('elab.file.preventivo'),
        scrivi: pdf ? comando('export_preventivo_pdf', { preventivoId: p.id }) : undefined,
      });
  }
  if (sezioneVisibile(accese, 'contabilita')) {
    for (const c of computi)
      out.push({
        nome: t('elab.file.libretto', c.titolo),
        scrivi: comando(pdf ? 'export_libretto_pdf' : 'export_libretto_docx', { computoId: c.id }),
      });
  }
  if (profiloMostraDocumento(progetto.profilo, 'crono')) {
    for (const c of computi)
      out.push({
        nome: t('elab.file.crono', c.titolo),
        scrivi: pdf ? comando('export_cronoprogramma_pdf', { computoId: c.id }) : undefined,
      });
  }
  return out;
}

/** The sequence number of a file: at least two digits. */
export function numeroDocumento(n: number): string {
  return String(n).padStart(2, '0');
}

/**
 * Writes `documenti` into `cartella`, each awaited before the next. A document without a version
 * in the format is skipped and takes no number; a failure is told to `fallito` and keeps its.
 */
export async function generaInCartella(
  documenti: readonly DocumentoDaGenerare[],
  cartella: string,
  formato: FormatoTutti,
  fallito: (nome: string, messaggio: string) => void,
): Promise<{ prodotti: number; saltati: number }> {
  let prodotti = 0;
  let saltati = 0;
  let sequenza = 1;
  for (const d of documenti) {
    if (!d.scrivi) {
      saltati++;
      continue;
    }
    const numero = numeroDocumento(sequenza++);
    const percorso = unisciPercorso(cartella, `${nomeFileSicuro(`${numero} - ${d.nome}`, numero)}.${formato}`);
    try {
      await d.scrivi(percorso);
      prodotti++;
    } catch (e) {
      fallito(d.nome, testoRifiuto(e));
    }
  }
  return { prodotti, saltati };
}
