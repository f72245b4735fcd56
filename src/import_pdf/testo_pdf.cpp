#include "import_pdf/testo_pdf.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "files/content_file.h"
#include "import_pdf/righe_pdf.h"
#include "text/utf8.h"

namespace {

AppError lettura(const std::string& cause) {
    return AppError::other("lettura PDF: " + cause);
}

// A word of a page and its box.
struct ParolaPagina {
    std::string testo;  // without blanks
    double sinistra = 0.0, cima = 0.0, fondo = 0.0;
};

std::string senza_spazi(std::string_view t) {
    std::string out;
    for (const char c : t)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f') out += c;
    return out;
}

// The places of a page's lines (`testo`, as the extractor laid it out): its words gathered into
// lines, each word with those whose middle stands within half a height of the line's, left to
// right; a line of the text takes the place of the next such line whose characters are its own,
// among the next few.
std::vector<std::optional<PostoRiga>> posti_della_pagina(std::string_view testo,
                                                         std::vector<ParolaPagina> parole) {
    struct Linea {
        double mezzo = 0.0, altezza = 0.0, fondo = 0.0;
        std::vector<const ParolaPagina*> parole;
        std::string caratteri;
    };
    std::ranges::sort(parole, {}, [](const ParolaPagina& p) { return p.cima + p.fondo; });
    std::vector<Linea> linee;
    for (const ParolaPagina& p : parole) {
        const double mezzo = (p.cima + p.fondo) / 2, altezza = p.fondo - p.cima;
        if (linee.empty() ||
            std::abs(mezzo - linee.back().mezzo) > std::min(altezza, linee.back().altezza) / 2)
            linee.push_back({mezzo, altezza, p.fondo, {}, {}});
        Linea& l = linee.back();
        l.altezza = std::max(l.altezza, altezza);
        l.fondo = std::max(l.fondo, p.fondo);
        l.parole.push_back(&p);
    }
    for (Linea& l : linee) {
        std::ranges::stable_sort(l.parole, {}, &ParolaPagina::sinistra);
        for (const ParolaPagina* p : l.parole) l.caratteri += p->testo;
    }
    constexpr std::size_t kLineeAvanti = 4;
    std::vector<std::optional<PostoRiga>> out;
    std::size_t prossima = 0;
    per_ogni_riga(testo, [&](std::string_view riga) {
        out.emplace_back();
        const std::string c = senza_spazi(riga);
        if (c.empty()) return;
        for (std::size_t k = prossima; k < linee.size() && k < prossima + kLineeAvanti; ++k)
            if (linee[k].caratteri == c) {
                out.back() = PostoRiga{linee[k].fondo, linee[k].altezza};
                prossima = k + 1;
                return;
            }
    });
    return out;
}

Result<TestoPdf> estrai(const std::filesystem::path& path, bool posti) {
    const std::string bytes = TRY(read_content_file(path, kLimiteFilePdf));
    // The library reads from our buffer: the file on disk is never opened a second time, so
    // what is parsed is exactly what the bounded reader checked.
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!doc) return fail(lettura("file non riconosciuto come PDF"));
    if (doc->is_locked()) return fail(lettura("documento protetto da password"));
    TestoPdf out;
    std::string& text = out.testo;
    const int pages = doc->pages();
    for (int i = 0; i < pages; ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page) return fail(lettura("pagina " + std::to_string(i + 1) + " illeggibile"));
        const poppler::byte_array utf8 =
            page->text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
        // The library ends a page with a form feed; a line holding only a form feed starts each
        // page after the first, so that a template can tell the pages' running heads.
        std::size_t length = utf8.size();
        if (length > 0 && utf8[length - 1] == '\f') --length;
        const std::string_view joint = i == 0                                ? ""
                                       : text.empty() || text.back() == '\n' ? "\f\n"
                                                                             : "\n\f\n";
        if (length + joint.size() > kLimiteTestoPdf - text.size())
            return fail(lettura("il testo supera 64 MiB"));
        text += joint;
        const std::size_t start = text.size();
        text.append(utf8.data(), length);
        replace_null_characters(text, start);
        if (!posti) continue;
        // The form feed's line before the page's own.
        if (!joint.empty()) out.posti.emplace_back();
        std::vector<ParolaPagina> parole;
        for (const poppler::text_box& box : page->text_list()) {
            const poppler::byte_array w = box.text().to_utf8();
            const poppler::rectf r = box.bbox();
            // A box no page could hold tells no place.
            if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.height()))
                continue;
            parole.push_back({senza_spazi(std::string_view(w.data(), w.size())), r.x(), r.y(),
                              r.y() + r.height()});
        }
        std::vector<std::optional<PostoRiga>> della_pagina =
            posti_della_pagina(std::string_view(text).substr(start), std::move(parole));
        out.posti.insert(out.posti.end(), della_pagina.begin(), della_pagina.end());
    }
    return out;
}

}  // namespace

Result<std::string> extract_pdf_text(const std::filesystem::path& path) {
    return std::move(TRY(estrai(path, false)).testo);
}

Result<TestoPdf> extract_pdf_text_posti(const std::filesystem::path& path) {
    return estrai(path, true);
}
