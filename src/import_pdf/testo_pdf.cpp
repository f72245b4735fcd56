#include "import_pdf/testo_pdf.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>

#include "files/content_file.h"
#include "text/utf8.h"

namespace {

AppError lettura(const std::string& cause) {
    return AppError::other("lettura PDF: " + cause);
}

}  // namespace

Result<std::string> extract_pdf_text(const std::filesystem::path& path) {
    const std::string bytes = TRY(read_content_file(path, kLimiteFilePdf));
    // The library reads from our buffer: the file on disk is never opened a second time, so
    // what is parsed is exactly what the bounded reader checked.
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!doc) return fail(lettura("file non riconosciuto come PDF"));
    if (doc->is_locked()) return fail(lettura("documento protetto da password"));
    std::string text;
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
    }
    return text;
}
