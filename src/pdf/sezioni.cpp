/*
 * Prints titled text sections, with pictures between their lines, onto A4 pages. The shared state
 * is `f`: its y is the height still free above the bottom limit `kFondoPagina`, and each drawing
 * step lowers it and turns the page first when too little is left. The public writer makes the
 * document, loads the fonts and draws the header, whose returned y is where the sections begin;
 * `finish_pdf` then consumes the document, so it comes last.
 */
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
    // "a\r\n\nb\n" gives "a", "" and "b". The views point into `testo`, which must outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < testo.size()) {
        std::size_t end = testo.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = testo.size();
        std::string_view line = testo.substr(start, end - start);
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // After a last line without a line feed `end` is the size, so `start` goes one past it and
        // the loop stops.
        start = end + 1;
    }
    return lines;
}

}  // namespace

void draw_titolo_sezione_pdf(FoglioPdf& f, std::string_view titolo) {
    // A one-line title takes 2.88 + 5.04 mm, so 14.4 mm leaves 6.48 mm: enough for one body line,
    // which asks for 3.6, and the title does not end a page alone.
    if (f.y - 14.4 < kFondoPagina) f.nuova_pagina();
    f.y -= 2.88;
    for (const std::string& line :
         wrap_text_pdf(f.layer, titolo, 10.5, f.fonti.grassetto, kLarghezzaTesto)) {
        if (f.y - 3.6 < kFondoPagina) f.nuova_pagina();
        draw_text_pdf(f.layer, line, 10.5, 20, static_cast<float>(f.y), f.fonti.grassetto);
        f.y -= 5.04;
    }
}

void draw_text_sections_pdf(FoglioPdf& f, const std::vector<SezioneTesto>& sezioni,
                            const std::vector<FiguraSezione>& figure) {
    auto figura = figure.begin();
    for (std::size_t s = 0; s < sezioni.size(); ++s) {
        const SezioneTesto& sezione = sezioni[s];
        // Draws the pictures of this section that stand before its line `riga`.
        const auto figure_fino_a = [&](std::size_t riga) {
            for (; figura != figure.end() && figura->sezione <= s &&
                   (figura->sezione < s || figura->riga <= riga);
                 ++figura)
                draw_figura_pdf(f, figura->figura);
        };
        draw_titolo_sezione_pdf(f, sezione.titolo);
        const std::vector<std::string_view> lines = body_lines(sezione.testo);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            figure_fino_a(n);
            const std::string_view line = lines[n];
            // The gap needs no page check, because the next text line makes its own before
            // drawing.
            if (trim_white_space(line).empty()) {
                f.y -= 1.8;
                continue;
            }
            for (const std::string& piece :
                 wrap_text_pdf(f.layer, line, 8.5, f.fonti.regolare, kLarghezzaTesto)) {
                if (f.y - 3.6 < kFondoPagina) f.nuova_pagina();
                draw_text_pdf(f.layer, piece, 8.5, 20, static_cast<float>(f.y), f.fonti.regolare);
                f.y -= 4.14;
            }
        }
        figure_fino_a(lines.size());
        f.y -= 2.16;
    }
}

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
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    f.pages.push_back(f.layer);
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, intestazione, nome,
                                titolo, std::nullopt, lang);
    if (sezioni.empty())
        draw_paragrafo_pdf(f.layer, translate(lang, "stampa.vuoto.testo"), 8, 20, f.y - 3.6,
                           fonti.regolare, 175, 4.32);
    else
        draw_text_sections_pdf(f, sezioni, figure);
    // The layers in `f.pages` point at the document's state on the heap, which the move does not
    // relocate.
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}
