#include "pdf/tabella.h"

#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"

namespace {

// The gap between a summary label and a value that overflows its column, in millimetres.
constexpr double kSpazioTotale = 2;

struct Colonne {
    std::vector<double> x;        // start of each column
    std::vector<double> right;    // right text edge of each column
    std::vector<double> left;     // left text position of each column
    std::vector<double> filetti;  // the frame's vertical rules
};

Colonne layout(const std::vector<double>& w) {
    Colonne c;
    const std::size_t n = w.size();
    double x = 20;
    for (std::size_t i = 0; i < n; ++i) {
        c.x.push_back(x);
        x += w[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        c.right.push_back(i + 1 == n ? c.x[i] + w[i] : c.x[i] + w[i] - 1.5);
        c.left.push_back(i == 0 ? 20.0 : c.x[i] + 1);
    }
    c.filetti.push_back(19);
    for (std::size_t i = 1; i < n; ++i) c.filetti.push_back(c.x[i]);
    c.filetti.push_back(197);
    return c;
}

}  // namespace

Status render_tabella_pdf(const TabellaReport& r, const std::filesystem::path& out_path) {
    const std::size_t n = r.headers.size();
    if (n == 0 || r.widths.size() != n || r.right_aligned.size() != n || r.wrap_column >= n)
        return fail(AppError::other("tabella PDF: colonne incoerenti"));

    const Lingua lang = parse_lingua(r.intestazione.lingua);
    NuovoDocumentoPdf nd = new_pdf_document(r.title, 210, 297);
    PdfDocument& doc = nd.doc;
    const FontiPdf fonti = TRY(load_pdf_fonts(doc));
    PdfLayer layer = get_pdf_layer(doc, nd.pagina, nd.livello);
    PaginePdf pages{layer};
    const Colonne col = layout(r.widths);
    const std::optional<std::string_view> subtitle =
        r.subtitle ? std::optional<std::string_view>(*r.subtitle) : std::nullopt;
    double y = draw_intestazione_pdf(layer, fonti.regolare, fonti.grassetto, r.intestazione,
                                     r.fallback, r.title, subtitle, lang);

    if (r.rows.empty()) {
        draw_paragrafo_pdf(layer, translate(lang, "stampa.vuoto.tabella"), 8, 20, y - 3.6,
                           fonti.regolare, 175, 4.32);
        return finish_pdf(std::move(doc), out_path, pages, fonti.regolare, r.title, lang);
    }

    // At least 6 characters; the bounds keep a nonsensical width from breaking the cast.
    double chars_per_line = std::floor(r.widths[r.wrap_column] * 2.834646 * 0.25);
    if (!(chars_per_line >= 6)) chars_per_line = 6;
    if (chars_per_line > 1e6) chars_per_line = 1e6;
    const auto per_line = static_cast<std::size_t>(chars_per_line);

    auto headers = [&](double at) {
        for (std::size_t i = 0; i < n; ++i) {
            if (r.right_aligned[i])
                draw_text_right(layer, r.headers[i], 8, col.right[i], at, fonti.grassetto);
            else
                draw_text_pdf(layer, r.headers[i], 8, col.left[i], at, fonti.grassetto);
        }
        return at - 5.76;
    };

    y = headers(y);
    TabellaPdf frame = begin_tabella_pdf(layer, col.filetti, y);
    auto page_break = [&] {
        end_tabella_pdf(frame, y + 3.06);
        std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
        y = headers(y);
        frame = begin_tabella_pdf(layer, col.filetti, y);
    };

    static const std::string kEmpty;
    for (const std::vector<std::string>& row : r.rows) {
        const std::string& wrap_text_cell =
            r.wrap_column < row.size() ? row[r.wrap_column] : kEmpty;
        const std::vector<std::string> lines = wrap_text(wrap_text_cell, per_line);
        const double k = static_cast<double>(lines.size());
        if (y - (k * 3.6 + 1.44) < kFondoPagina) page_break();
        for (std::size_t i = 0; i < n; ++i) {
            if (i == r.wrap_column) continue;
            const std::string& t = i < row.size() ? row[i] : kEmpty;
            const double estimate = estimate_text_width(t, 8).mm;
            const double room = r.widths[i] - 2.5;
            const double size =
                (estimate <= room || estimate == 0) ? 8.0 : std::max(room * 8 / estimate, 6.0);
            if (r.right_aligned[i])
                draw_text_right(layer, t, size, col.right[i], y, fonti.regolare);
            else
                draw_text_pdf(layer, t, size, col.left[i], y, fonti.regolare);
        }
        for (const std::string& line : lines) {
            if (y - 3.6 < kFondoPagina) page_break();
            draw_text_pdf(layer, line, 8, col.left[r.wrap_column], y, fonti.regolare);
            y -= 3.6;
        }
        y -= 1.44;
        draw_linea_riga(frame, y + 3.06);
    }
    end_tabella_pdf(frame, y + 3.06);

    if (!r.totali.empty()) {
        const double m = static_cast<double>(r.totali.size());
        if (y - (m + 2) * 3.6 < kFondoPagina)
            std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
        const double label_edge = n >= 2 ? col.right[n - 2] : col.right[0];
        const double value_edge = col.right[n - 1];
        y -= 4.32;
        for (const RigaTotale& t : r.totali) {
            const PdfFont font = t.grassetto ? fonti.grassetto : fonti.regolare;
            // A value wider than its own column (a phrase rather than a figure) pushes its label
            // to the left instead of being drawn over it; one column keeps both on one edge.
            const double value_mm = estimate_text_width(t.valore, 8).mm;
            const double edge = n >= 2 && value_mm > value_edge - label_edge
                                    ? value_edge - value_mm - kSpazioTotale
                                    : label_edge;
            draw_text_right(layer, t.etichetta, 8, edge, y, font);
            draw_text_right(layer, t.valore, 8, value_edge, y, font);
            y -= 4.68;
        }
    }

    if (!r.note.empty()) {
        double total_width = 0;
        for (double w : r.widths) total_width += w;
        y -= 5.04;
        for (const std::string& note : r.note) {
            const double chars = static_cast<double>(count_chars(note));
            const double lines =
                std::max(std::ceil(chars * 7 * 0.5 / (total_width * 2.834646)), 1.0);
            if (y - (lines + 1) * 3.6 < kFondoPagina)
                std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
            y = draw_paragrafo_pdf(layer, note, 7, 20, y, fonti.regolare, total_width, 3.42);
            y -= 1.8;
        }
    }

    if (r.firme) {
        if (y - 28.8 < kFondoPagina)
            std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
        draw_firme_dl_pdf(layer, fonti.regolare, r.intestazione, y, lang);
    }

    return finish_pdf(std::move(doc), out_path, pages, fonti.regolare, r.title, lang);
}
