#include "files/import_temporaneo.h"

#include "files/cartella_temporanea.h"
#include "files/content_file.h"
#include "files/output_file.h"
#include "text/base64.h"

namespace fs = std::filesystem;

Result<std::string> bytes_data_url(std::string_view data_url, std::uintmax_t limit) {
    if (const std::size_t comma = data_url.find(','); comma != std::string_view::npos)
        data_url.remove_prefix(comma + 1);
    if (base64_decoded_size(data_url) > limit) return fail(AppError::io(testo_oltre_limite(limit)));
    return base64_decode(data_url);
}

std::string ultimo_componente(std::string_view filename) {
    const std::size_t cut = filename.find_last_of("/\\");
    if (cut != std::string_view::npos) filename.remove_prefix(cut + 1);
    std::string name;
    name.reserve(filename.size());
    for (std::size_t i = 0; i < filename.size(); ++i) {
        const auto c = static_cast<unsigned char>(filename[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < filename.size()) {
            const auto next = static_cast<unsigned char>(filename[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        name += static_cast<char>(c);
    }
    return name;
}

std::string nome_file_import(std::string_view filename) {
    std::string name = ultimo_componente(filename);
    if (name.empty() || name == "." || name == "..") return "prezzario";
    return name;
}

Result<fs::path> salva_import_temporaneo(const fs::path& temp_root, std::string_view filename,
                                         std::string_view bytes) {
    const fs::path dir = TRY(cartella_temporanea_privata(temp_root, "tarvomelin-import"));
    const fs::path target = dir / nome_file_import(filename);
    TRY(write_output_file(target, bytes));
    return target;
}
