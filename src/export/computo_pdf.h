// The bill of quantities as a PDF/A document, and the computo-style table blocks that the other
// PDF documents printing bill rows reuse: column headings, frame, page break with headings,
// narrow-column fitting, grey notes under a code and the carry-forward lines.
//
// Owns: `export_computo_pdf`, `draw_colonne_computo_pdf`, `begin_tabella_computo_pdf`,
// `new_page_computo_pdf`, `fit_codice_text`, `wrap_short_text`, `draw_note_grigie_pdf`,
// `draw_riporto_giu_pdf`, `draw_riporto_su_pdf`, `CorpoComputoPdf`, `draw_riga_computo_pdf` and
// `salto_semplice_computo_pdf`.
// Guarantees: (1) the loader's errors end the export before anything is drawn; (2) the file is
// written whole by the PDF/A pass, or the target is left as it was; (3) a bill with chapters
// prints them as its editor groups them (export/capitoli_computo.h), each under its heading and
// closed by its subtotal, and the summary by chapter before the totals.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "export/dati_computo.h"
#include "i18n/lingua.h"
#include "pdf/pagina.h"

// The six column headings of a computo table at baseline y, 8 pt; answers y − 5.76.
double draw_colonne_computo_pdf(const PdfLayer& layer, PdfFont font, double y, Lingua lingua);

// The ruled frame of a computo table whose first row is written at y.
TabellaPdf begin_tabella_computo_pdf(const PdfLayer& layer, double y);

// A continuation page with "(segue)" and the column headings (in `heading`); answers its layer
// and the y below the headings.
std::pair<PdfLayer, double> new_page_computo_pdf(PdfDocument& doc, PdfFont heading, PdfFont text,
                                                 Lingua lingua, PaginePdf& pages);

// The lines and the size (8, 7, 6.5 or 6 pt) of a text in a 14.5 mm column: the first size
// whose line holds the longest word, else 6 pt; the lines wrapped to the column at that size.
struct TestoAdattato {
    std::vector<std::string> righe;
    double size = 8;
};
TestoAdattato fit_codice_text(const PdfLayer& layer, PdfFont font, std::string_view text);

// The trimmed text wrapped to the code column at the grey lines' 5.8 pt; no line for an absent
// or blank text.
std::vector<std::string> wrap_short_text(const PdfLayer& layer, PdfFont font,
                                         const std::optional<std::string>& text);

// Grey 5.8 pt lines at x 20 under a code whose last line's baseline is y.
void draw_note_grigie_pdf(const PdfLayer& layer, const std::vector<std::string>& lines, double y,
                          PdfFont font);

// "Riporto alla pagina seguente" and the amount at baseline y.
void draw_riporto_giu_pdf(const PdfLayer& layer, PdfFont font, double y, double amount,
                          Lingua lingua);
// "Riporto dalla pagina precedente" and the amount at baseline y; answers y − 5.76.
double draw_riporto_su_pdf(const PdfLayer& layer, PdfFont font, double y, double amount,
                           Lingua lingua);

// A computo table being drawn: the document, the page in use, the y reached and the open frame.
struct CorpoComputoPdf {
    PdfDocument& doc;
    const FontiPdf& fonti;
    Lingua lingua;
    PaginePdf& pages;
    PdfLayer layer;
    double y = 0;
    TabellaPdf tabella;
};

// Draws one bill row at y: code and grey price-list lines, description, fitted unit, and
// quantity, unit price and amount on the first line; then the rule under it. A row that does not
// fit, and each further line of a row taller than a page, first calls `salto`, which must leave
// `c` on a new page with an open frame; `posta` (when given) runs once the row's page is known.
void draw_riga_computo_pdf(CorpoComputoPdf& c, const RigaStampa& r,
                           const std::function<void(CorpoComputoPdf&)>& salto,
                           const std::function<void()>& posta = {});

// The page break without carry-forward: closes the frame, starts a page with "(segue)" and the
// column headings, and opens a new frame under them.
void salto_semplice_computo_pdf(CorpoComputoPdf& c);

// Loads the bill `computo_id` and writes its computo metrico estimativo at `out_path`.
// Failures: the loader's (NotFound "computo <id>", "progetto <id>", Db), the font error and those
// of `finish_pdf`.
Status export_computo_pdf(sqlite3* conn, std::string_view computo_id,
                          const std::filesystem::path& out_path);
