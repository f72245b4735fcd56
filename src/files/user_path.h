// Paths that come from the page: the one check every command applies before it reads or writes
// a file the user named.
//
// Owns: `check_user_path`.
// Guarantees: (1) a path with a NUL character is refused (the system would read it cut short,
// naming another file); (2) a relative path is refused (it would resolve against whatever folder
// the process happens to run in); (3) nothing is touched on the disk: the check is on the text.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/app_error.h"

// `text` as a path to read or write. Failure (Other): "percorso non valido: contiene un
// carattere NUL", or "percorso non assoluto: " and the text (cut to 200 bytes).
Result<std::filesystem::path> check_user_path(std::string_view text);
