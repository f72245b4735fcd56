/*
 * Draws text, rules, table frames, headers, signatures and footers through layer handles that
 * borrow the document's state. The functions that write wrapped blocks hand back or store the next
 * baseline, so a caller chains blocks down the page. Row and signature heights can be measured
 * before drawing, with the same size, font and width as the drawing uses. The list of layers
 * gathered along the way is what finish_pdf walks for the footers; that call comes last because it
 * consumes the document.
 */
#include "pdf/pagina.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "i18n/i18n.h"
#include "pdf/codice.h"
#include "pdf/fonti_dati.h"
#include "pdf/misura.h"
#include "pdf/pdfa.h"
#include "pdf/testo.h"
#include "text/white_space.h"

namespace {

// White space alone counts as absent, so a blank field leaves no bare label in the header and no
// empty name in a signature.
bool present(const std::optional<std::string>& field) {
    return field && !trim_white_space(*field).empty();
}

}  // namespace

NuovoDocumentoPdf new_pdf_document(std::string_view title, double width_mm, double height_mm) {
    // The first page is not in any PaginePdf yet: unless the caller adds its layer, finish_pdf
    // draws no footer on it.
    return {pdf_writer_new(title, width_mm, height_mm), 0, 0};
}

// The order of the two calls decides the names F0 and F1, and the PDF/A pass picks its descriptor
// values by those names. Swapped, each font would get the other's name and box.
Result<FontiPdf> load_pdf_fonts(PdfDocument& doc) {
    FontiPdf fonti;
    auto regular = pdf_writer_add_font(doc, kLiberationSansRegular);
    if (!regular) return fail(AppError::other("font PDF: " + regular.error().cause));
    auto bold = pdf_writer_add_font(doc, kLiberationSansBold);
    if (!bold) return fail(AppError::other("font PDF: " + bold.error().cause));
    fonti.regolare = *regular;
    fonti.grassetto = *bold;
    return fonti;
}

PdfLayer get_pdf_layer(PdfDocument& doc, std::size_t pagina, std::size_t livello) {
    return PdfLayer{doc.state.get(), pagina, livello};
}

std::pair<PdfLayer, double> new_pdf_page(PdfDocument& doc, PdfFont font, Lingua lang,
                                         PaginePdf& pages) {
    const PdfLayer layer = new_pdf_page_livello(doc, 210, 297, "Layer 1", pages);
    draw_text_pdf(layer, translate(lang, "stampa.segue"), 8, 20, 282, font);
    return {layer, kInizioSegue};
}

PdfLayer new_pdf_page_livello(PdfDocument& doc, double width_mm, double height_mm,
                              std::string_view layer_name, PaginePdf& pages) {
    const std::size_t page = pdf_writer_add_page(doc, width_mm, height_mm, layer_name);
    // A new page has one layer, hence index 0. The handle is returned by value, so later growth of
    // the vector does not affect it.
    pages.push_back(PdfLayer{doc.state.get(), page, 0});
    return pages.back();
}

void draw_text_pdf(const PdfLayer& layer, std::string_view text, double size, double x, double y,
                   PdfFont font) {
    pdf_write_text(layer, replace_pdf_symbols(text), size, x, y, font);
}

double draw_paragrafo_pdf(const PdfLayer& layer, std::string_view text, double size, double x,
                          double y, PdfFont font, double width_mm, double line_height_mm) {
    const std::vector<std::string> lines = wrap_text_pdf(layer, text, size, font, width_mm);
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text_pdf(layer, lines[i], size, x, y - static_cast<double>(i) * line_height_mm, font);
    // The baseline of the line that would come next, not of the last one written: three lines from
    // 282 at 5.4 stand at 282, 276.6 and 271.2 and give 265.8.
    return y - static_cast<double>(lines.size()) * line_height_mm;
}

void draw_text_right(const PdfLayer& layer, std::string_view text, double size, double right_x,
                     double y, PdfFont font) {
    draw_text_pdf(layer, text, size, right_x - text_width_pdf(layer, text, size, font), y, font);
}

void draw_text_centered(const PdfLayer& layer, std::string_view text, double size, double centre_x,
                        double y, PdfFont font) {
    draw_text_pdf(layer, text, size, centre_x - text_width_pdf(layer, text, size, font) / 2, y,
                  font);
}

void draw_line_pdf(const PdfLayer& layer, double x1, double y1, double x2, double y2) {
    pdf_stroke_line(layer, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                    static_cast<float>(y2));
}

// PDF graphics state starts afresh on each page and holds until changed, so the rule-drawing
// functions here set the style right before they draw.
void set_stile_linea_pdf(const PdfLayer& layer) {
    pdf_set_stroke_rgb(layer, 0.62, 0.62, 0.62);
    pdf_set_line_width(layer, 0.2);
}

TabellaPdf begin_tabella_pdf(const PdfLayer& layer, std::vector<double> filetti_x, double y,
                             double extra_testata) {
    TabellaPdf t;
    t.filetti_x = std::move(filetti_x);
    t.layer = layer;
    // With the first row at y 250 and no extra, the top rule is at 258.64 and the header rule at
    // 253.6, which leaves 5.04 mm for the headers. The layer and filetti_x must be in t before the
    // two calls below, which read them.
    t.y_alto = y + 8.64 + extra_testata;
    t.y_testata = y + 3.6;
    draw_linea_riga(t, t.y_alto);
    draw_linea_riga(t, t.y_testata);
    return t;
}

void draw_linea_riga(const TabellaPdf& t, double y) {
    if (t.filetti_x.empty()) return;
    set_stile_linea_pdf(t.layer);
    draw_line_pdf(t.layer, t.filetti_x.front(), y, t.filetti_x.back(), y);
}

void end_tabella_pdf(const TabellaPdf& t, double y) {
    // A bottom above the header rule, or less than 0.5 mm below it, closes a frame that holds
    // no row: there is nothing to enclose.
    if (y > t.y_testata - 0.5 || t.filetti_x.empty()) return;
    set_stile_linea_pdf(t.layer);
    for (std::size_t i = 0; i < t.filetti_x.size(); ++i) {
        const double x = t.filetti_x[i];
        if (i == 0 || i + 1 == t.filetti_x.size()) {
            draw_line_pdf(t.layer, x, t.y_alto, x, y);
            continue;
        }
        double top = t.y_alto;
        // Draws the piece above each gap and resumes at its lower edge. With y_alto 260, a gap
        // (240, 230) and y 200 the pieces are 260 to 240 and 230 to 200. Gaps must be stored from
        // the top of the page down: one that starts above the current top is passed over, as is
        // one that reaches below y.
        for (const auto& [upper, lower] : t.interruzioni) {
            if (lower >= y && top >= upper) {
                draw_line_pdf(t.layer, x, top, x, upper);
                top = lower;
            }
        }
        if (y < top) draw_line_pdf(t.layer, x, top, x, y);
    }
    draw_line_pdf(t.layer, t.filetti_x.front(), y, t.filetti_x.back(), y);
}

double draw_intestazione_pdf(const PdfLayer& layer, PdfFont regolare, PdfFont grassetto,
                             const IntestazioneDocumento& h, std::string_view fallback,
                             std::string_view title, std::optional<std::string_view> subtitle,
                             Lingua lang) {
    // y carries the next baseline through the block. With a one-line ente and title and nothing
    // else, 282 − 5.4 − 1.08 − 4.5 − 0.54 gives 270.48, and the closing 3.6 makes 266.88.
    double y = 282;
    y = draw_paragrafo_pdf(layer, h.ente ? std::string_view(*h.ente) : fallback, 13, 20, y,
                           grassetto, 175, 5.4);
    y -= 1.08;
    y = draw_paragrafo_pdf(layer, title, 10, 20, y, grassetto, 175, 4.5);
    y -= 0.54;
    auto line = [&](std::string_view text) {
        y = draw_paragrafo_pdf(layer, text, 8.5, 20, y, regolare, 175, 4.32);
    };
    // Joins the present fields of one group on a line, with the separator between parts and not at
    // the ends. A group with none present writes nothing and takes no height.
    auto joined =
        [&](std::initializer_list<std::pair<const char*, const std::optional<std::string>*>>
                parts) {
            std::string text;
            for (const auto& [key, field] : parts) {
                if (!present(*field)) continue;
                if (!text.empty()) text += "   \u00B7   ";
                text += translate_fmt(lang, key, {std::string_view(**field)});
            }
            if (!text.empty()) line(text);
        };
    if (present(h.oggetto))
        line(translate_fmt(lang, "doc.oggetto", {std::string_view(*h.oggetto)}));
    joined({{"doc.committente", &h.committente}, {"stampa.luogo", &h.luogo}});
    joined({{"stampa.cup", &h.cup}, {"stampa.cig", &h.cig}});
    joined({{"stampa.rup", &h.rup}, {"stampa.dl", &h.dl}, {"stampa.esecutore", &h.esecutore}});
    if (subtitle) {
        y = draw_paragrafo_pdf(layer, *subtitle, 11, 20, y, grassetto, 175, 5.4);
        return y - 2.52;
    }
    return y - 3.6;
}

std::string format_firma_esecutore(const IntestazioneDocumento& h, Lingua lang) {
    if (present(h.esecutore))
        return translate_fmt(lang, "stampa.firma.esecutoreNome", {trim_white_space(*h.esecutore)});
    return std::string(translate(lang, "stampa.firma.esecutore"));
}

namespace {

// The three texts of the signature block.
std::vector<std::string> testi_firme(const IntestazioneDocumento& h, Lingua lang) {
    // The comma belongs to the place, so a missing place leaves no stray separator.
    const std::string luogo = present(h.luogo) ? *h.luogo + ", " : std::string();
    // draw_firme_dl_pdf pairs these texts with its offsets by index: the two lists must keep the
    // same order and length.
    return {translate_fmt(lang, "doc.luogoData", {luogo}),
            present(h.dl) ? translate_fmt(lang, "stampa.firma.dlNome", {std::string_view(*h.dl)})
                          : std::string(translate(lang, "stampa.firma.dl")),
            format_firma_esecutore(h, lang)};
}

// Where the signature texts start, from the left edge to the page's text edge.
constexpr double kXFirme = 24;
constexpr double kLarghezzaFirme = 195 - kXFirme;
constexpr double kRigaFirme = 3.6;

}  // namespace

double altezza_firme_dl_pdf(const PdfLayer& layer, PdfFont font,
                            const IntestazioneDocumento& intestazione, Lingua lang) {
    double extra = 0;
    // The 28.8 already covers the first line of each text; one text of three lines makes it 36.
    // Size, font and width must match those of draw_firme_dl_pdf, or the room reserved differs
    // from the room used.
    for (const std::string& t : testi_firme(intestazione, lang))
        extra += static_cast<double>(wrap_text_pdf(layer, t, 8, font, kLarghezzaFirme).size() - 1);
    return 28.8 + extra * kRigaFirme;
}

void draw_firme_dl_pdf(const PdfLayer& layer, PdfFont font, const IntestazioneDocumento& h,
                       double y, Lingua lang) {
    // The lines keep their places below y; a text that wraps pushes the ones after it down.
    const double offsets[] = {8.64, 16.56, 23.76};
    double shift = 0;
    const std::vector<std::string> testi = testi_firme(h, lang);
    for (std::size_t k = 0; k < testi.size(); ++k) {
        const double at = y - offsets[k] - shift;
        const double below =
            draw_paragrafo_pdf(layer, testi[k], 8, kXFirme, at, font, kLarghezzaFirme, kRigaFirme);
        // What is left is the height of the added lines. From y 100, a first text of two lines
        // runs from 91.36 to 84.16 and shifts the second by 3.6, from 83.44 to 79.84.
        shift += (at - below) - kRigaFirme;
    }
}

void draw_firma_esecutore_pdf(FoglioPdf& f, const IntestazioneDocumento& intestazione) {
    const std::string firma = format_firma_esecutore(intestazione, f.lang);
    const auto lines = wrap_text_pdf(f.layer, firma, 8, f.fonti.regolare, kLarghezzaFirme);
    // Comes before the drawing because it may replace f.layer and f.y. Two lines need 7.2 mm: from
    // y 25 they would reach 17.8, under the limit of 18, so they go to a new page at 274.8.
    f.fa_spazio(kRigaFirme * static_cast<double>(lines.size()));
    f.y = draw_paragrafo_pdf(f.layer, firma, 8, kXFirme, f.y, f.fonti.regolare, kLarghezzaFirme,
                             kRigaFirme);
}

Status finish_pdf(PdfDocument&& doc, const std::filesystem::path& out_path, const PaginePdf& pages,
                  PdfFont font, std::string_view title, Lingua lang) {
    // Read once, so the pages agree on the date even if midnight passes during the loop.
    const std::string stampato =
        translate_fmt(lang, "stampa.piede.stampatoIl", {format_data_oggi(local_today())});
    const std::string n = std::to_string(pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const PdfLayer& layer = pages[k];
        set_stile_linea_pdf(layer);
        draw_line_pdf(layer, 20, 12.5, 195, 12.5);
        pdf_set_fill_rgb(layer, 0.2, 0.2, 0.2);
        // The title ends at least 2 mm before the centred date; the header block and the file's
        // metadata keep it whole.
        const double stampato_x = 107.5 - text_width_pdf(layer, stampato, 7, font) / 2;
        // The title starts at x 20: a date 35 mm wide starts at 90 and leaves the title 68 mm.
        draw_text_pdf(layer, shorten_text_pdf(layer, title, 7, font, stampato_x - 2 - 20), 7, 20, 9,
                      font);
        draw_text_pdf(layer, stampato, 7, stampato_x, 9, font);
        draw_text_right(layer,
                        translate_fmt(lang, "stampa.piede.pagina", {std::to_string(k + 1), n}), 7,
                        195, 9, font);
        pdf_set_fill_rgb(layer, 0, 0, 0);
    }
    // The layers still draw into the document, so it is handed over after the last footer; they
    // must not be used afterwards.
    return save_pdfa(std::move(doc), out_path);
}

CelleRigaPdf wrap_celle_riga_pdf(const FoglioPdf& f, const std::optional<std::string>& codice,
                                 std::string_view descrizione,
                                 const std::optional<std::string>& um) {
    const PdfFont font = f.fonti.regolare;
    CelleRigaPdf c;
    c.codice = wrap_codice_pdf(f.layer, codice, 8, font);
    c.descrizione = wrap_text_pdf(f.layer, descrizione, 8, font, kLarghezzaDescrizioneRiga);
    if (um && !trim_white_space(*um).empty())
        c.um = wrap_text_pdf(f.layer, *um, 8, font, kLarghezzaUmRiga);
    // At least one line, so a row without text keeps a height. The cells hold only strings and
    // stay valid if the caller then moves to a new page.
    c.n = std::max({c.codice.size(), c.descrizione.size(), c.um.size(), std::size_t{1}});
    return c;
}

// Leaves f.y alone: the caller lowers it by n × passo once the row is drawn.
void draw_codice_descrizione_pdf(const FoglioPdf& f, const CelleRigaPdf& celle, double passo) {
    const auto colonna = [&](const std::vector<std::string>& lines, double x) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            draw_text_pdf(f.layer, lines[i], 8, x, f.y - passo * static_cast<double>(i),
                          f.fonti.regolare);
    };
    colonna(celle.codice, 20);
    colonna(celle.descrizione, 41);
    colonna(celle.um, 119);
}
