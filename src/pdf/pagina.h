// The page model every PDF document is drawn with: documents and pages, the two fonts, wrapped
// paragraphs, aligned texts, rules, the ruled table frame, the header block, the signatures and
// the footer that `finish_pdf` puts on every page before the PDF/A pass writes the file.
//
// Owns: `FontiPdf`, `TabellaPdf`, `PaginePdf` and the drawing primitives on them.
// Guarantees: (1) positions are millimetres from the lower-left corner, a text's y its
// baseline, sizes in points; (2) every text is drawn after `replace_pdf_symbols` and every width
// is measured in the embedded font (`text_width_pdf`), on the text as drawn; (3) no primitive
// fails: only `load_pdf_fonts` and `finish_pdf` return errors; (4) page numbers and the page total
// exist only in `finish_pdf`, which draws every footer after all content.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "export/documento.h"
#include "i18n/lingua.h"
#include "pdf/writer.h"

// The document's two fonts: F0 and F1.
struct FontiPdf {
    PdfFont regolare{0};
    PdfFont grassetto{1};
};

// The layers of a document's pages, first page first; `finish_pdf` numbers them in this order.
using PaginePdf = std::vector<PdfLayer>;

// One ruled table frame on one page.
struct TabellaPdf {
    std::vector<double> filetti_x;                        // vertical rules, ascending (≥ 1)
    std::vector<std::pair<double, double>> interruzioni;  // (upper y, lower y) without inner rules
    PdfLayer layer;
    double y_alto = 0;     // the top rule
    double y_testata = 0;  // the last horizontal rule recorded (at first, under the headers)
};

// The bottom limit of the bodies and the top of a continuation page.
inline constexpr double kFondoPagina = 18.0;
inline constexpr double kInizioSegue = 274.8;
// The width of the text area of a portrait page, from 20 to 195 mm.
inline constexpr double kLarghezzaTesto = 175;

struct NuovoDocumentoPdf {
    PdfDocument doc;
    std::size_t pagina = 0;
    std::size_t livello = 0;
};

// A document titled `title` whose first page is `width_mm` × `height_mm` with one layer
// "Layer 1" (A4 portrait is 210 × 297, landscape 297 × 210).
NuovoDocumentoPdf new_pdf_document(std::string_view title, double width_mm, double height_mm);

// Embeds the regular font (F0), then the bold one (F1). Failure: Other "font PDF: " and the
// writer's text.
Result<FontiPdf> load_pdf_fonts(PdfDocument& doc);

// The layer handle of a page the writer has just made.
PdfLayer get_pdf_layer(PdfDocument& doc, std::size_t pagina, std::size_t livello);

// Adds an A4 portrait page with the layer "Layer 1", appends it to `pages` and writes the
// continuation mark "(segue)" in `lang` at (20, 282), 8 pt, in `font`. Answers the new layer
// and 274.8, the y at which drawing continues.
std::pair<PdfLayer, double> new_pdf_page(PdfDocument& doc, PdfFont font, Lingua lang,
                                         PaginePdf& pages);

// A document drawn page after page: the page in use and the y reached on it.
struct FoglioPdf {
    PdfDocument& doc;
    FontiPdf fonti;
    Lingua lang;
    PaginePdf pages;
    PdfLayer layer;
    double y = 0;

    // Moves to the top of a new continuation page (`new_pdf_page`).
    void nuova_pagina() { std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages); }

    // A new page when `altezza` more millimetres below y would pass the bottom limit; true when
    // a page was added.
    bool fa_spazio(double altezza) {
        if (y - altezza >= kFondoPagina) return false;
        nuova_pagina();
        return true;
    }
};

// The rooms of the description (41 to 117 mm) and of the unit (119 to 133.5 mm) of the rows
// that print a code, a description and a unit.
inline constexpr double kLarghezzaDescrizioneRiga = 76;
inline constexpr double kLarghezzaUmRiga = 14.5;

// The lines of such a row's cells at 8 pt regular: the code (`wrap_codice_pdf`), the
// description and the unit, each wrapped to its column; `n` the row's height in lines.
struct CelleRigaPdf {
    std::vector<std::string> codice;
    std::vector<std::string> descrizione;
    std::vector<std::string> um;
    std::size_t n = 1;
};
CelleRigaPdf wrap_celle_riga_pdf(const FoglioPdf& f, const std::optional<std::string>& codice,
                                 std::string_view descrizione,
                                 const std::optional<std::string>& um);

// The cells of a row at the y of `f`, 8 pt regular, one line every `passo` mm: the code lines at
// x 20, the description lines at x 41, the unit lines at x 119.
void draw_codice_descrizione_pdf(const FoglioPdf& f, const CelleRigaPdf& celle, double passo);

// Adds a page of any size whose one layer is named `layer_name` and appends it to `pages`;
// draws nothing on it.
PdfLayer new_pdf_page_livello(PdfDocument& doc, double width_mm, double height_mm,
                              std::string_view layer_name, PaginePdf& pages);

// Writes `replace_pdf_symbols(text)` at (x, y).
void draw_text_pdf(const PdfLayer& layer, std::string_view text, double size, double x, double y,
                   PdfFont font);

// Wraps `text` to `width_mm` in `font` at `size` (`wrap_text_pdf`), writes the lines at x from y
// downwards, `line_height_mm` apart; answers y − lines × line_height_mm.
double draw_paragrafo_pdf(const PdfLayer& layer, std::string_view text, double size, double x,
                          double y, PdfFont font, double width_mm, double line_height_mm);

// Writes the text so that its measured width ends at `right_x` / is centred on `centre_x`.
void draw_text_right(const PdfLayer& layer, std::string_view text, double size, double right_x,
                     double y, PdfFont font);
void draw_text_centered(const PdfLayer& layer, std::string_view text, double size, double centre_x,
                        double y, PdfFont font);

// One stroked segment in the current stroke colour and width.
void draw_line_pdf(const PdfLayer& layer, double x1, double y1, double x2, double y2);
// The rule style: stroke RGB (0.62, 0.62, 0.62), width 0.2 pt.
void set_stile_linea_pdf(const PdfLayer& layer);

// A frame whose first body row is written at y: top rule at y + 8.64 (and `extra_testata` higher
// for headers of more than one line), header rule at y + 3.6.
TabellaPdf begin_tabella_pdf(const PdfLayer& layer, std::vector<double> filetti_x, double y,
                             double extra_testata = 0);
// A row separator at y across the frame, in the rule style.
void draw_linea_riga(const TabellaPdf& tabella, double y);
// Closes the frame with its bottom at y: outer rules whole, inner rules skipping the
// interruptions, then the bottom rule. Nothing when y is above `y_testata` or less than
// 0.5 mm below it.
void end_tabella_pdf(const TabellaPdf& tabella, double y);

// The header block from y 282: the ente (else `fallback`), the title, the subject, client and
// place, CUP and CIG, RUP, works director and contractor, the optional subtitle. Answers the y
// below the block.
double draw_intestazione_pdf(const PdfLayer& layer, PdfFont regolare, PdfFont grassetto,
                             const IntestazioneDocumento& intestazione, std::string_view fallback,
                             std::string_view title, std::optional<std::string_view> subtitle,
                             Lingua lang);

// The contractor's signature line, with the name when one is given.
std::string format_firma_esecutore(const IntestazioneDocumento& intestazione, Lingua lang);

// Place and date, the works director's and the contractor's signature lines, 8.64, 16.56 and
// 23.76 mm below y at x 24, 8 pt, each wrapped to the text edge at 195 mm (3.6 mm a line; the
// lines of a wrapped text push the later ones down). The caller checks that y less
// `altezza_firme_dl_pdf` stays above its limit: 28.8 mm, and 3.6 mm for each added line.
double altezza_firme_dl_pdf(const PdfLayer& layer, PdfFont font,
                            const IntestazioneDocumento& intestazione, Lingua lang);
void draw_firme_dl_pdf(const PdfLayer& layer, PdfFont font,
                       const IntestazioneDocumento& intestazione, double y, Lingua lang);

// The contractor's signature line (`format_firma_esecutore`) at x 24 from the y of `f`, 8 pt,
// wrapped to the text edge 3.6 mm a line; on a new page when its lines would pass the bottom
// limit. Leaves y under its last line.
void draw_firma_esecutore_pdf(FoglioPdf& f, const IntestazioneDocumento& intestazione);

// Draws the footer on every page of `pages` (rule, title, "Stampato il" with today's local date,
// "Pagina k di n"; the title shortened with "…" to end 2 mm before the date) and finishes the
// document with `save_pdfa`. The document is consumed.
Status finish_pdf(PdfDocument&& doc, const std::filesystem::path& out_path, const PaginePdf& pages,
                  PdfFont font, std::string_view title, Lingua lang);
