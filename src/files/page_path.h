// The one check of a path that the page sends before anything is read or written there.
//
// Owns: `checked_page_path`.
// Guarantees: the path answered is absolute and holds no NUL character (which the system would
// take as the end of the name, so that another file than the one named would be opened).
#pragma once

#include <filesystem>
#include <string_view>

#include "core/app_error.h"

// Refused (Other): "percorso non valido: contiene un carattere NUL", or "percorso non assoluto: "
// and the path.
Result<std::filesystem::path> checked_page_path(std::string_view path);
