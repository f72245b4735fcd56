#include "pdf/tabella.h"

#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"

namespace {

// The gap between a summary label and a value that overflows its column, in millimetres.
constexpr double kSpazioTotale = 2;
// The least room a summary label keeps beside its value before it moves above it.
constexpr double kStanzaEtichetta = 30;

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

// The room of a cell: its column's width less 2.5 mm.
double room_of(const std::vector<double>& widths, std::size_t i) {
    return std::max(widths[i] - 2.5, 0.0);
}

// A cell's lines and size: 8 pt when it fits its room, else shrunk to fit but not below 6 pt,
// and wrapped inside the room when it is still too wide at that size.
struct Cella {
    std::vector<std::string> lines;
    double size = 8;
};

Cella fit_cell(const PdfLayer& layer, std::string_view text, PdfFont font, double room) {
    Cella c;
    const double width = text_width_pdf(layer, text, 8, font);
    if (width <= room || width == 0) {
        c.lines.emplace_back(text);
        return c;
    }
    c.size = std::max(room * 8 / width, 6.0);
    if (text_width_pdf(layer, text, c.size, font) <= room)
        c.lines.emplace_back(text);
    else
        c.lines = wrap_text_pdf(layer, text, c.size, font, room);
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

    const double wrap_room = room_of(r.widths, r.wrap_column);

    // The headers, each fitted to its column like a cell: the row is as tall as its tallest.
    std::vector<Cella> header_cells;
    std::size_t header_lines = 1;
    for (std::size_t i = 0; i < n; ++i) {
        header_cells.push_back(
            fit_cell(layer, r.headers[i], fonti.grassetto, room_of(r.widths, i)));
        header_lines = std::max(header_lines, header_cells.back().lines.size());
    }
    const double header_extra = static_cast<double>(header_lines - 1) * 3.6;
    auto headers = [&](double at) {
        for (std::size_t i = 0; i < n; ++i) {
            const Cella& c = header_cells[i];
            for (std::size_t j = 0; j < c.lines.size(); ++j) {
                const double line_y = at - static_cast<double>(j) * 3.6;
                if (r.right_aligned[i])
                    draw_text_right(layer, c.lines[j], c.size, col.right[i], line_y,
                                    fonti.grassetto);
                else
                    draw_text_pdf(layer, c.lines[j], c.size, col.left[i], line_y, fonti.grassetto);
            }
        }
        return at - header_extra - 5.76;
    };

    y = headers(y);
    TabellaPdf frame = begin_tabella_pdf(layer, col.filetti, y, header_extra);
    auto page_break = [&] {
        end_tabella_pdf(frame, y + 3.06);
        std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
        y = headers(y);
        frame = begin_tabella_pdf(layer, col.filetti, y, header_extra);
    };

    static const std::string kEmpty;
    for (const std::vector<std::string>& row : r.rows) {
        // Every cell's lines: the wrap column at 8 pt, the others fitted; the row is as tall
        // as its tallest cell.
        std::vector<Cella> cells(n);
        std::size_t k = 1;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& t = i < row.size() ? row[i] : kEmpty;
            if (i == r.wrap_column)
                cells[i].lines = wrap_text_pdf(layer, t, 8, fonti.regolare, wrap_room);
            else
                cells[i] = fit_cell(layer, t, fonti.regolare, room_of(r.widths, i));
            k = std::max(k, cells[i].lines.size());
        }
        if (y - (static_cast<double>(k) * 3.6 + 1.44) < kFondoPagina) page_break();
        for (std::size_t j = 0; j < k; ++j) {
            if (j > 0 && y - 3.6 < kFondoPagina) page_break();
            for (std::size_t i = 0; i < n; ++i) {
                const Cella& c = cells[i];
                if (j >= c.lines.size()) continue;
                if (r.right_aligned[i])
                    draw_text_right(layer, c.lines[j], c.size, col.right[i], y, fonti.regolare);
                else
                    draw_text_pdf(layer, c.lines[j], c.size, col.left[i], y, fonti.regolare);
            }
            y -= 3.6;
        }
        y -= 1.44;
        draw_linea_riga(frame, y + 3.06);
    }
    end_tabella_pdf(frame, y + 3.06);

    if (!r.totali.empty()) {
        const double label_edge = n >= 2 ? col.right[n - 2] : col.right[0];
        const double value_edge = col.right[n - 1];
        // A value wider than its own column (a phrase rather than a figure) pushes its label
        // to the left instead of being drawn over it; one column keeps both on one edge. A
        // label wider than the room left of its edge wraps there, right-aligned; when a value
        // leaves the label too little room, the label stands on the lines above it.
        struct Totale {
            std::vector<std::pair<std::string, std::string>> lines;  // label, value
            double edge = 0;
            PdfFont font;
        };
        std::vector<Totale> totali;
        double needed = 2 * 3.6;
        for (const RigaTotale& t : r.totali) {
            Totale out;
            out.font = t.grassetto ? fonti.grassetto : fonti.regolare;
            const std::vector<std::string> value =
                wrap_text_pdf(layer, t.valore, 8, out.font, value_edge - 20);
            double value_mm = 0;
            for (const std::string& v : value)
                value_mm = std::max(value_mm, text_width_pdf(layer, v, 8, out.font));
            out.edge = n >= 2 && value_mm > value_edge - label_edge
                           ? value_edge - value_mm - kSpazioTotale
                           : label_edge;
            const bool stacked = n >= 2 && out.edge - 20 < kStanzaEtichetta;
            if (stacked) out.edge = value_edge;
            const std::vector<std::string> label =
                wrap_text_pdf(layer, t.etichetta, 8, out.font, out.edge - 20);
            if (stacked) {
                for (const std::string& l : label) out.lines.emplace_back(l, std::string());
                for (const std::string& v : value) out.lines.emplace_back(std::string(), v);
            } else {
                for (std::size_t j = 0; j < std::max(label.size(), value.size()); ++j)
                    out.lines.emplace_back(j < label.size() ? label[j] : std::string(),
                                           j < value.size() ? value[j] : std::string());
            }
            needed += static_cast<double>(out.lines.size()) * 3.6;
            totali.push_back(std::move(out));
        }
        if (y - needed < kFondoPagina)
            std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
        y -= 4.32;
        for (const Totale& t : totali) {
            for (std::size_t j = 0; j < t.lines.size(); ++j) {
                const double at = y - static_cast<double>(j) * 3.6;
                draw_text_right(layer, t.lines[j].first, 8, t.edge, at, t.font);
                draw_text_right(layer, t.lines[j].second, 8, value_edge, at, t.font);
            }
            y -= 4.68 + static_cast<double>(t.lines.size() - 1) * 3.6;
        }
    }

    if (!r.note.empty()) {
        double total_width = 0;
        for (double w : r.widths) total_width += w;
        y -= 5.04;
        for (const std::string& note : r.note) {
            const double lines = static_cast<double>(
                wrap_text_pdf(layer, note, 7, fonti.regolare, total_width).size());
            if (y - (lines + 1) * 3.6 < kFondoPagina)
                std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
            y = draw_paragrafo_pdf(layer, note, 7, 20, y, fonti.regolare, total_width, 3.42);
            y -= 1.8;
        }
    }

    if (r.firme) {
        if (y - altezza_firme_dl_pdf(layer, fonti.regolare, r.intestazione, lang) < kFondoPagina)
            std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
        draw_firme_dl_pdf(layer, fonti.regolare, r.intestazione, y, lang);
    }

    return finish_pdf(std::move(doc), out_path, pages, fonti.regolare, r.title, lang);
}
