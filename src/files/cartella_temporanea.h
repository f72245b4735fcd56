// Folders of the program's own inside the system's temporary folder, which other local users
// share.
//
// Owns: `radice_temporanea` and `cartella_temporanea_privata`.
// Guarantees: (1) a folder is created with mode 0700 and used only when it is a real folder (not
// a link) owned by the user running the program, so no other user of a shared temporary folder
// can plant, read or redirect what goes into it; (2) a folder of ours left open to others is
// narrowed to 0700 before it is used.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/app_error.h"

// The system's temporary folder ($TMPDIR, else /tmp). Failure (Io): "cartella temporanea: " and
// the cause.
Result<std::filesystem::path> radice_temporanea();

// The folder `nome` (a plain name, no separator) of `temp_root`, with `temp_root` and the folder
// created when missing. Failures (Io): "cartella temporanea: " and the cause, also when the name
// holds a link, something other than a folder or a folder of another user.
Result<std::filesystem::path> cartella_temporanea_privata(const std::filesystem::path& temp_root,
                                                          std::string_view nome);
