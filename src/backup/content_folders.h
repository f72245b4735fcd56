// The two content folders of the data folder and the rules for touching files in them.
//
// Owns: `images_dir`, `allegati_dir`, `is_safe_file_name`, and `remove_file_at`.
// Guarantees: (1) a stored name reaches a path only after `is_safe_file_name` has accepted it,
// so no name read from the database or from a file can point outside its folder; (2) a content
// file is read only when it is a regular file no larger than the caller's limit; (3) nothing
// here takes the `Db` lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "files/content_file.h"

struct App;

// The largest attached file the program keeps (and reads back from a backup): 200 MiB.
inline constexpr std::uintmax_t kMaxContentFileBytes = 200ull * 1024 * 1024;

// "<data folder>/images", created with its parents when missing. Failures (Other):
// "cartella dati: " and the cause when the data folder is not known, "cartella immagini: " and
// the system's message when the folder cannot be created.
Result<std::filesystem::path> images_dir(const App& app);

// "<data folder>/allegati", created likewise; "cartella allegati: " and the cause on failure.
Result<std::filesystem::path> allegati_dir(const App& app);

// The data folder itself, not created; "cartella dati: " and the cause when it is not known.
Result<std::filesystem::path> data_dir(const App& app);

// True when `name` may be joined to a folder: not empty, no "/", no "\", no ".." anywhere.
bool is_safe_file_name(std::string_view name);

// Deletes the one file at `path` (never a folder). The Io error of the system on failure.
Status remove_file_at(const std::filesystem::path& path);
