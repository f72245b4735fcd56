/*
 * Searches the raw text for NUL, then tests the built path without touching the disk, so a missing
 * file passes.
 */
#include "files/page_path.h"

#include <string>

Result<std::filesystem::path> checked_page_path(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        return fail(AppError::other("percorso non valido: contiene un carattere NUL"));
    std::filesystem::path p{std::string(path)};
    if (!p.is_absolute())
        return fail(AppError::other("percorso non assoluto: " + std::string(path)));
    return p;
}
