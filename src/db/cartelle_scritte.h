// The note of the user's folders the program wrote its files into, kept in the database so that
// a start after a run that ended abruptly sweeps its half-written files there too
// (archivio/temporanei.h).
//
// Owns: `kWriteFolderKept`, `kWriteFoldersMax`, `note_write_folder`, `recent_write_folders`.
// Guarantees: (1) the note is the `app_meta` key "cartelle_scritte", a JSON object of folder and
// second; (2) a note that cannot be read counts as none, never as an error of the user's data.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "core/app_error.h"

// How long a folder the program wrote into stays among those swept at start, and how many such
// folders are kept at most (the least recent go first).
inline constexpr std::chrono::hours kWriteFolderKept{24 * 30};
inline constexpr std::size_t kWriteFoldersMax = 100;

// Notes in the database (the `app_meta` key "cartelle_scritte") that the program is about to
// write into `folder` at `now`, so that a start after a run killed meanwhile sweeps it; folders
// noted before `now - kWriteFolderKept` are forgotten. A folder already noted within the minute
// before `now` is left as it is (its keeping ends at most that minute earlier), so writing many
// files into one folder writes the note once. The caller holds the `Db` lock. Failure: the Db
// error.
Status note_write_folder(sqlite3* conn, const std::filesystem::path& folder,
                         std::chrono::system_clock::time_point now);

// The folders noted by `note_write_folder` since `now - kWriteFolderKept`. A stored value that
// cannot be read gives none (the note is a help to the sweep, never data of the user's); a
// database error is returned. The caller holds the `Db` lock.
Result<std::vector<std::filesystem::path>> recent_write_folders(
    sqlite3* conn, std::chrono::system_clock::time_point now);
