/*
 * Lays a technical report out on A4 pages, 210 by 297 mm. The report's data are loaded first,
 * since they give the title and the language, then the document and its fonts are made. One
 * `FoglioPdf` carries the current layer, the height and the list of pages from the header through
 * the blocks to `finish_pdf`.
 */
#include "export/relazione_pdf.h"

#include <string>

#include "export/blocchi_pdf.h"
#include "export/relazione_docx.h"
#include "i18n/i18n.h"
#include "pdf/figura.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"
#include "text/maiuscole.h"

Status export_relazione_rich_pdf(sqlite3* conn, std::string_view relazione_id,
                                 const std::filesystem::path& out_path,
                                 const std::vector<RelBlock>& blocks) {
    const DatiRelazione d = TRY(load_dati_relazione(conn, relazione_id));
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    const std::string& titolo = d.relazione.titolo;
    NuovoDocumentoPdf nd = new_pdf_document(titolo, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    // The first page is listed by hand, because `finish_pdf` works on this list.
    f.pages.push_back(f.layer);
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, d.intestazione, d.nome,
                                to_upper_unicode(titolo), std::nullopt, lang);
    // `f.y` is not lowered after the notice, as no block follows it.
    if (blocks.empty())
        draw_paragrafo_pdf(f.layer, translate(lang, "stampa.vuoto.testo"), 8, kTestoX, f.y - 3.6,
                           fonti.regolare, kLarghezzaTesto, 4.32);
    draw_rel_blocks_pdf(f, blocks);
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}
