// The folder where a file dropped on the page is put so that an import can read it by path.
//
// Owns: `bytes_data_url`, `ultimo_componente`, `nome_file_import` and
// `salva_import_temporaneo`.
// Guarantees: (1) the folder "tarvomelin-import" is created with mode 0700 and used only when it
// is a real folder (not a link) owned by the user running the program, so no other user of a
// shared temporary folder can plant, read or redirect the file; (2) the file is written whole or
// not at all (`write_output_file`), replacing a file of the same name; (3) the name never leaves
// the folder: it keeps no path separator and is never "." or "..".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"

// The bytes of a data URL: the Base64 text after its first ",", or the whole text without one.
// Refused before anything is decoded when they would exceed `limit` bytes (Io "il file supera i
// N MiB", the bounded reader's text); Other "base64 non valido: " and the reason.
Result<std::string> bytes_data_url(std::string_view data_url, std::uintmax_t limit);

// The last component of `filename` (after its last "/" or "\"; "" when it ends with one),
// without control characters (U+0000 to U+001F, U+007F to U+009F), not trimmed.
std::string ultimo_componente(std::string_view filename);

// `ultimo_componente(filename)`; "prezzario" when nothing is left or when
// it is "." or "..".
std::string nome_file_import(std::string_view filename);

// Writes `bytes` as `nome_file_import(filename)` into the folder "tarvomelin-import" of
// `temp_root` (missing parents created) and gives the file's path. Failures (Io): "cartella
// temporanea: " and the cause (also a link or a folder of another owner), or the cause of the
// write.
Result<std::filesystem::path> salva_import_temporaneo(const std::filesystem::path& temp_root,
                                                      std::string_view filename,
                                                      std::string_view bytes);
