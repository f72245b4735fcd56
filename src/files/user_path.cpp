/*
 * Builds the path from the text as it stands, after two checks: it is neither normalised nor
 * looked up.
 */
#include "files/user_path.h"

#include "core/json.h"

Result<std::filesystem::path> check_user_path(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return fail(AppError::other("percorso non valido: contiene un carattere NUL"));
    std::filesystem::path path(text);
    if (!path.is_absolute())
        return fail(AppError::other("percorso non assoluto: " + clip_for_message(text)));
    return path;
}
