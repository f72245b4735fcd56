// The twelve document cards of the project, in the order of the grid: the documents made once
// per project, each from {projectId, outPath}. The cards are drawn from this table and
// generate-all takes its list from it, so the two always agree on what is listed.
import { profiloMostraDocumento } from '../../stores/profilo';
import { type Sezioni, sezioneVisibile } from '../../stores/sezioni';

/** The commands of a document card, by format. */
export interface ComandiDocumento {
  pdf?: string;
  docx?: string;
  xlsx?: string;
}

export interface DocumentoProgetto {
  id: string;
  /** Dictionary key of the title; the description's key has "desc" in place of "tit". */
  chiaveTitolo: string;
  /** The legal reference, shown only for the Italian profile. */
  pill?: string;
  comandi: ComandiDocumento;
  /** The section that must be on, besides the profile's gate. */
  sezione?: 'qe' | 'manutenzione';
}

export const DOCUMENTI_PROGETTO = [
  {
    id: 'elencoElaborati',
    chiaveTitolo: 'elab.elencoElaborati.tit',
    pill: 'art. 22 c. 4, Allegato I.7, D.Lgs. 36/2023',
    comandi: { pdf: 'export_elenco_elaborati_pdf', docx: 'export_elenco_elaborati_docx' },
  },
  {
    id: 'computo',
    chiaveTitolo: 'elab.computo.tit',
    pill: 'Allegato I.7 al D.Lgs. 36/2023',
    comandi: { pdf: 'export_project_pdf', docx: 'export_project_docx', xlsx: 'export_project_xlsx' },
  },
  {
    id: 'elenco',
    chiaveTitolo: 'elab.elenco.tit',
    comandi: { pdf: 'export_elenco_prezzi_pdf', docx: 'export_elenco_prezzi_docx' },
  },
  {
    id: 'mdo',
    chiaveTitolo: 'elab.mdo.tit',
    pill: 'art. 41, c. 13, D.Lgs. 36/2023',
    comandi: { pdf: 'export_incidenza_mdo_pdf', docx: 'export_incidenza_mdo_docx' },
  },
  {
    id: 'sicurezza',
    chiaveTitolo: 'elab.sicurezza.tit',
    pill: 'art. 41, c. 14, D.Lgs. 36/2023',
    comandi: { pdf: 'export_incidenza_sicurezza_pdf', docx: 'export_incidenza_sicurezza_docx' },
  },
  {
    id: 'materiali',
    chiaveTitolo: 'elab.materiali.tit',
    pill: 'art. 7 c. 1, D.M. 37/2008',
    comandi: { pdf: 'export_relazione_materiali_pdf', docx: 'export_relazione_materiali_docx' },
  },
  {
    id: 'qe',
    chiaveTitolo: 'elab.qe.tit',
    pill: 'art. 22 e Allegato I.7, D.Lgs. 36/2023',
    comandi: {
      pdf: 'export_quadro_economico_pdf',
      docx: 'export_quadro_economico_docx',
      xlsx: 'export_quadro_economico_xlsx',
    },
    sezione: 'qe',
  },
  {
    // Shares its title with the final-account annexes card: the pill tells the two apart.
    id: 'fascicolo-opera',
    chiaveTitolo: 'elab.fascicolo.tit',
    pill: 'art. 91 c. 1 lett. b) e Allegato XVI, D.Lgs. 81/2008',
    comandi: { pdf: 'export_fascicolo_opera_pdf', docx: 'export_fascicolo_opera_docx' },
  },
  {
    id: 'congruita',
    chiaveTitolo: 'elab.congruita.tit',
    pill: 'DM 6 agosto 2020',
    comandi: { pdf: 'export_congruita_pdf', docx: 'export_congruita_docx' },
  },
  {
    id: 'psc',
    chiaveTitolo: 'elab.psc.tit',
    pill: 'All. XV p. 2.1.2, D.Lgs. 81/2008',
    comandi: { pdf: 'export_psc_pdf', docx: 'export_psc_docx' },
  },
  {
    id: 'giustificativi',
    chiaveTitolo: 'elab.giustificativi.tit',
    pill: 'art. 110, D.Lgs. 36/2023',
    comandi: { pdf: 'export_giustificativi_pdf', docx: 'export_giustificativi_docx' },
  },
  {
    id: 'manutenzione',
    chiaveTitolo: 'elab.manutenzione.tit',
    pill: 'art. 38, Allegato I.7, D.Lgs. 36/2023',
    comandi: { pdf: 'export_piano_manutenzione_pdf', docx: 'export_piano_manutenzione_docx' },
    sezione: 'manutenzione',
  },
] as const satisfies readonly DocumentoProgetto[];

export type IdDocumentoProgetto = (typeof DOCUMENTI_PROGETTO)[number]['id'];

/** True when the card of `d` is listed: the profile's gate allows it and its section is on. */
export function documentoListato(d: DocumentoProgetto, profilo: string | null | undefined, sezioni: Sezioni): boolean {
  return profiloMostraDocumento(profilo, d.id) && (!d.sezione || sezioneVisibile(sezioni, d.sezione));
}
