#include "import_pdf/testo_pdf.h"

#include <png.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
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
    double sinistra = 0.0, cima = 0.0, fondo = 0.0, destra = 0.0;
};

std::string senza_spazi(std::string_view t) {
    std::string out;
    for (const char c : t)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f') out += c;
    return out;
}

// A page's words gathered into printed lines: each word with those whose middle stands within
// half a height of the line's, left to right.
struct Linea {
    double mezzo = 0.0, altezza = 0.0, fondo = 0.0;
    std::vector<const ParolaPagina*> parole;
    std::string caratteri;
};

std::vector<Linea> linee_della_pagina(std::vector<ParolaPagina>& parole) {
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
    return linee;
}

// For each line of a page's text (`testo`, as the extractor laid it out), the printed line whose
// characters are its own, among the next few: none for a blank line or one the words give
// otherwise.
std::vector<const Linea*> linee_del_testo(std::string_view testo, const std::vector<Linea>& linee) {
    constexpr std::size_t kLineeAvanti = 4;
    std::vector<const Linea*> out;
    std::size_t prossima = 0;
    per_ogni_riga(testo, [&](std::string_view riga) {
        out.push_back(nullptr);
        const std::string c = senza_spazi(riga);
        if (c.empty()) return;
        for (std::size_t k = prossima; k < linee.size() && k < prossima + kLineeAvanti; ++k)
            if (linee[k].caratteri == c) {
                out.back() = &linee[k];
                prossima = k + 1;
                return;
            }
    });
    return out;
}

std::vector<std::optional<PostoRiga>> posti_della_pagina(std::string_view testo,
                                                         std::vector<ParolaPagina> parole) {
    const std::vector<Linea> linee = linee_della_pagina(parole);
    std::vector<std::optional<PostoRiga>> out;
    for (const Linea* l : linee_del_testo(testo, linee)) {
        out.emplace_back();
        if (l) out.back() = PostoRiga{l->fondo, l->altezza};
    }
    return out;
}

std::vector<ParolaPagina> parole_della_pagina(const poppler::page& page) {
    std::vector<ParolaPagina> parole;
    for (const poppler::text_box& box : page.text_list()) {
        const poppler::byte_array w = box.text().to_utf8();
        const poppler::rectf r = box.bbox();
        // A box no page could hold tells no place.
        if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) ||
            !std::isfinite(r.height()))
            continue;
        parole.push_back({senza_spazi(std::string_view(w.data(), w.size())), r.x(), r.y(),
                          r.y() + r.height(), r.x() + r.width()});
    }
    return parole;
}

// The document of the bytes read by the bounded reader, unlocked.
Result<std::unique_ptr<poppler::document>> apri(const std::string& bytes) {
    // The library reads from our buffer: the file on disk is never opened a second time, so
    // what is parsed is exactly what the bounded reader checked.
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!doc) return fail(lettura("file non riconosciuto come PDF"));
    if (doc->is_locked()) return fail(lettura("documento protetto da password"));
    return doc;
}

std::string testo_della_pagina(const poppler::page& page) {
    const poppler::byte_array utf8 =
        page.text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
    std::size_t length = utf8.size();
    if (length > 0 && utf8[length - 1] == '\f') --length;
    std::string out(utf8.data(), length);
    replace_null_characters(out, 0);
    return out;
}

Result<TestoPdf> estrai(const std::filesystem::path& path, bool posti) {
    const std::string bytes = TRY(read_content_file(path, kLimiteFilePdf));
    const std::unique_ptr<poppler::document> doc = TRY(apri(bytes));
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
        std::vector<ParolaPagina> parole = parole_della_pagina(*page);
        std::vector<std::optional<PostoRiga>> della_pagina =
            posti_della_pagina(std::string_view(text).substr(start), std::move(parole));
        out.posti.insert(out.posti.end(), della_pagina.begin(), della_pagina.end());
    }
    return out;
}

// The drawn page as a PNG file: its pixels as the renderer gives them (blue, green, red, alpha
// in memory), written losslessly.
Result<std::string> png_della_pagina(const poppler::image& img) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width());
    image.height = static_cast<png_uint_32>(img.height());
    image.format = PNG_FORMAT_BGRA;
    const auto stride = static_cast<png_int_32>(img.bytes_per_row());
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, img.const_data(), stride, nullptr))
        return fail(lettura("immagine della pagina non codificata"));
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, img.const_data(), stride,
                                   nullptr)) {
        png_image_free(&image);
        return fail(lettura("immagine della pagina non codificata"));
    }
    out.resize(size);
    return out;
}

}  // namespace

Result<PaginaStampata> pagina_stampata(const std::filesystem::path& path, std::size_t numero) {
    const std::string bytes = TRY(read_content_file(path, kLimiteFilePdf));
    const std::unique_ptr<poppler::document> doc = TRY(apri(bytes));
    const auto pagine = static_cast<std::size_t>(std::max(doc->pages(), 0));
    if (numero < 1 || numero > pagine)
        return fail(lettura("pagina " + std::to_string(numero) +
                            " inesistente (pagine: " + std::to_string(pagine) + ")"));
    const std::unique_ptr<poppler::page> page(doc->create_page(static_cast<int>(numero - 1)));
    if (!page) return fail(lettura("pagina " + std::to_string(numero) + " illeggibile"));
    PaginaStampata out;
    out.numero = numero;
    out.pagine = pagine;
    out.testo = testo_della_pagina(*page);
    std::vector<ParolaPagina> parole = parole_della_pagina(*page);
    for (const ParolaPagina& p : parole)
        out.tutte.push_back({p.testo, {p.sinistra, p.cima, p.destra, p.fondo}});
    const std::vector<Linea> linee = linee_della_pagina(parole);
    std::vector<std::string_view> righe;
    per_ogni_riga(out.testo, [&](std::string_view r) { righe.push_back(r); });
    const std::vector<const Linea*> del_testo = linee_del_testo(out.testo, linee);
    for (std::size_t i = 0; i < del_testo.size(); ++i) {
        out.parole.emplace_back();
        const Linea* l = del_testo[i];
        if (!l) continue;
        // The words stand in the line's text in order, its blanks between them: each takes the
        // next bytes that are not blanks, as many as its own.
        const std::string_view testo_riga = righe[i];
        std::size_t at = 0;
        for (const ParolaPagina* p : l->parole) {
            std::size_t presi = 0, inizio = std::string_view::npos, fine = at;
            while (at < testo_riga.size() && presi < p->testo.size()) {
                const char c = testo_riga[at];
                if (c != ' ' && c != '\t' && c != '\r' && c != '\f') {
                    if (inizio == std::string_view::npos) inizio = at;
                    ++presi;
                    fine = at + 1;
                }
                ++at;
            }
            if (inizio == std::string_view::npos) continue;
            out.parole.back().push_back(
                {inizio, fine, {p->sinistra, p->cima, p->destra, p->fondo}});
        }
    }
    // Drawn whole at a bounded size, whatever the page's: its longer side `kLatoPaginaPx`.
    const poppler::rectf r = page->page_rect();
    double larghezza = r.width(), altezza = r.height();
    if (page->orientation() == poppler::page::landscape ||
        page->orientation() == poppler::page::seascape)
        std::swap(larghezza, altezza);
    if (!std::isfinite(larghezza) || !std::isfinite(altezza) || larghezza < 1 || altezza < 1)
        return fail(lettura("pagina " + std::to_string(numero) + " senza dimensioni"));
    const double dpi = 72.0 * kLatoPaginaPx / std::max(larghezza, altezza);
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_argb32);
    const poppler::image img = renderer.render_page(page.get(), dpi, dpi);
    if (!img.is_valid() || img.width() < 1 || img.height() < 1)
        return fail(lettura("pagina " + std::to_string(numero) + " non disegnabile"));
    out.png = TRY(png_della_pagina(img));
    out.larghezza = larghezza;
    out.altezza = altezza;
    return out;
}

Result<std::string> extract_pdf_text(const std::filesystem::path& path) {
    return std::move(TRY(estrai(path, false)).testo);
}

Result<TestoPdf> extract_pdf_text_posti(const std::filesystem::path& path) {
    return estrai(path, true);
}
