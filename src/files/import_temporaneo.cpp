/*
 * Decodes a data URL to bytes and, separately, saves bytes under a name cut down to one bare
 * component before it is joined to the private folder.
 */
#include "files/import_temporaneo.h"

#include "files/cartella_temporanea.h"
#include "files/content_file.h"
#include "files/output_file.h"
#include "text/base64.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

Result<std::string> bytes_data_url(std::string_view data_url, std::uintmax_t limit) {
    if (const std::size_t comma = data_url.find(','); comma != std::string_view::npos)
        data_url.remove_prefix(comma + 1);
    if (base64_decoded_size(data_url) > limit) return fail(AppError::io(testo_oltre_limite(limit)));
    return base64_decode(data_url);
}

std::string ultimo_componente(std::string_view filename) {
    const std::size_t cut = filename.find_last_of("/\\");
    // "C:\docs\a.xlsx" has its last separator at 7, so 8 characters go and "a.xlsx" stays.
    if (cut != std::string_view::npos) filename.remove_prefix(cut + 1);
    return without_control_characters(filename);
}

std::string nome_file_import(std::string_view filename) {
    std::string name = ultimo_componente(filename);
    // Tested after the control characters are gone: two dots with one between them have become
    // ".." by now.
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
