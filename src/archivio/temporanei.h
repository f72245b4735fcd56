// The program's own half-written files left behind by a run that ended abruptly (killed, the
// power gone), and their removal.
//
// Owns: `is_own_temporary_name`, `own_write_folders` and `remove_stale_temporaries`; the note of
// the user's folders written into is db/cartelle_scritte.h.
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

#include "core/app_error.h"
#include "db/cartelle_scritte.h"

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
