#include "pdf/sezioni.h"

#include "i18n/i18n.h"
#include "pdf/figura.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/sezioni_figure.h"
#include "pdf/testo.h"
#include "text/white_space.h"

namespace {

// The body's lines: split at line feeds, a CR before a LF dropped, no line after a final LF.
std::vector<std::string_view> body_lines(std::string_view testo) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < testo.size()) {
        std::size_t end = testo.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = testo.size();
        std::string_view line = testo.substr(start, end - start);
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Places a picture of a body on the page in use, which it may change, and moves y below it.
void draw_figura(PdfDocument& doc, const FontiPdf& fonti, Lingua lang, PaginePdf& pages,
                 PdfLayer& layer, double& y, const Figura& figura) {
    FoglioPdf f{doc, fonti, lang, std::move(pages), layer, y};
    draw_figura_pdf(f, figura);
    pages = std::move(f.pages);
    layer = f.layer;
    y = f.y;
}

}  // namespace

Status write_text_sections_pdf(std::string_view titolo, const IntestazioneDocumento& intestazione,
                               std::string_view nome, const std::vector<SezioneTesto>& sezioni,
                               const std::filesystem::path& out_path) {
    return write_text_sections_pdf(titolo, intestazione, nome, sezioni, {}, out_path);
}

Status write_text_sections_pdf(std::string_view titolo, const IntestazioneDocumento& intestazione,
                               std::string_view nome, const std::vector<SezioneTesto>& sezioni,
                               const std::vector<FiguraSezione>& figure,
                               const std::filesystem::path& out_path) {
    const Lingua lang = parse_lingua(intestazione.lingua);
    NuovoDocumentoPdf nd = new_pdf_document(titolo, 210, 297);
    PdfDocument& doc = nd.doc;
    const FontiPdf fonti = TRY(load_pdf_fonts(doc));
    PdfLayer layer = get_pdf_layer(doc, nd.pagina, nd.livello);
    PaginePdf pages{layer};
    double y = draw_intestazione_pdf(layer, fonti.regolare, fonti.grassetto, intestazione, nome,
                                     titolo, std::nullopt, lang);
    if (sezioni.empty()) {
        draw_paragrafo_pdf(layer, translate(lang, "stampa.vuoto.testo"), 8, 20, y - 3.6,
                           fonti.regolare, 175, 4.32);
        return finish_pdf(std::move(doc), out_path, pages, fonti.regolare, titolo, lang);
    }
    auto figura = figure.begin();
    for (std::size_t s = 0; s < sezioni.size(); ++s) {
        const SezioneTesto& sezione = sezioni[s];
        // Draws the pictures of this section that stand before its line `riga`.
        const auto figure_fino_a = [&](std::size_t riga) {
            for (; figura != figure.end() && figura->sezione <= s &&
                   (figura->sezione < s || figura->riga <= riga);
                 ++figura)
                draw_figura(doc, fonti, lang, pages, layer, y, figura->figura);
        };
        if (y - 14.4 < kFondoPagina)
            std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
        y -= 2.88;
        for (const std::string& line :
             wrap_text_pdf(layer, sezione.titolo, 10.5, fonti.grassetto, kLarghezzaTesto)) {
            if (y - 3.6 < kFondoPagina)
                std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
            draw_text_pdf(layer, line, 10.5, 20, static_cast<float>(y), fonti.grassetto);
            y -= 5.04;
        }
        const std::vector<std::string_view> lines = body_lines(sezione.testo);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            figure_fino_a(n);
            const std::string_view line = lines[n];
            if (trim_white_space(line).empty()) {
                y -= 1.8;
                continue;
            }
            for (const std::string& piece :
                 wrap_text_pdf(layer, line, 8.5, fonti.regolare, kLarghezzaTesto)) {
                if (y - 3.6 < kFondoPagina)
                    std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lang, pages);
                draw_text_pdf(layer, piece, 8.5, 20, static_cast<float>(y), fonti.regolare);
                y -= 4.14;
            }
        }
        figure_fino_a(lines.size());
        y -= 2.16;
    }
    return finish_pdf(std::move(doc), out_path, pages, fonti.regolare, titolo, lang);
}
