// The program's own half-written files left behind by a run that ended abruptly (killed, the
// power gone), and their removal.
//
// Owns: `is_own_temporary_name`, `own_write_folders`, `remove_stale_temporaries` and the note of
// the user's folders written into (`note_write_folder`, `recent_write_folders`).
// Guarantees: (1) only a regular file whose name is one the program gives its files while it
// writes them is ever removed, never a link, a folder or any other name: nothing of the user's
// is touched; (2) only in the folders the program writes its own files into, and in those of the
// user's it wrote into during the last 30 days (noted in the database before each write), never in
// their subfolders; (3) only a file last changed before the given moment, so a file that a running
// command is still writing stays; (4) nothing here takes the `Db` lock, and every failure is
// passed over.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "core/app_error.h"

// True for the names of the program's files being written: ".<name>.tmp-" and eight lower-case
// hexadecimal digits (`write_output_file`), ".<name>.righe-in-corso" (a copy's rows),
// ".prima-del-ripristino.tmelarchivio.in-corso" (the protective copy of a restore),
// ".<name>.eliminato-durante-copia" (a content file deleted while a copy read it), and
// "tarvomelin.sqlite.seed-<digits>.tmp" (the first start's database).
bool is_own_temporary_name(std::string_view name);

// The folders the program writes its own files into: the data folder, its "images" and
// "allegati", the copies folder and its "contenuti". None is created.
std::vector<std::filesystem::path> own_write_folders(const std::filesystem::path& data_dir,
                                                     const std::filesystem::path& documents_dir);

// Removes from each of `own_write_folders`, and from each of `written_into` (the folders of the
// user's that the program wrote files into lately, `recent_write_folders`), the regular files with
// an own temporary name last changed before `before`; answers how many went.
std::size_t remove_stale_temporaries(const std::filesystem::path& data_dir,
                                     const std::filesystem::path& documents_dir,
                                     std::chrono::system_clock::time_point before,
                                     const std::vector<std::filesystem::path>& written_into = {});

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
