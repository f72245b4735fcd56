// The two content folders of the data folder and the rules for touching files in them.
//
// Owns: `images_dir`, `allegati_dir`, `content_file_in_place`,
// `store_content_file`, `WrittenFiles`, `remove_file_at`, and the deletion of content files
// while a copy reads them (`LetturaContenuti`, `remove_content_file`, `content_file_held`).
// Guarantees: (1) a stored name reaches a path only after `is_safe_file_name` has accepted it,
// so no name read from the database or from a file can point outside its folder; (2) a content
// file is read only when it is a regular file no larger than the caller's limit; (3) nothing
// here takes the `Db` lock; (4) a content file is written whole or not at all, so a file in
// place whose size is the content's is the content (its name is the content's digest); (5) while
// a `LetturaContenuti` lives, no content file removed through `remove_content_file` is gone: it
// waits under a hidden name beside its place (`content_file_held`) until the last reading ends,
// so a copy whose rows come from a snapshot finds every file those rows name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "files/content_file.h"

struct App;

// "<data folder>/images", created with its parents when missing. Failures (Other):
// "cartella dati: " and the cause when the data folder is not known; "cartella immagini: «P» è
// un collegamento a un'altra posizione: …" (or "«P» non è una cartella: …") when what stands at
// the name is not a real folder, so no file is ever written or read through a link out of the
// data folder; "cartella immagini: " and the system's message when the folder cannot be created.
Result<std::filesystem::path> images_dir(const App& app);

// "<data folder>/allegati", created likewise; "cartella allegati: " and the cause on failure.
Result<std::filesystem::path> allegati_dir(const App& app);

// The data folder itself, not created; "cartella dati: " and the cause when it is not known.
Result<std::filesystem::path> data_dir(const App& app);

// The one rule for trusting a content file already in its folder: true when `path` is a regular
// file (not a link) of exactly `size` bytes. A file of another size (cut short by a crash of an
// older writer, or changed by hand) is not trusted and is written again by whoever has the bytes.
bool content_file_in_place(const std::filesystem::path& path, std::uintmax_t size);

// Puts `bytes` at `path` through `write_output_file`, unless `content_file_in_place` already
// holds for them. The Io error of the write on failure; a file in place is then left as it was.
Status store_content_file(const std::filesystem::path& path, std::string_view bytes);

// The files a piece of work wrote while it may still be refused (content files in the data
// folders, a temporary file): unless `keep` is called, they are removed again when it goes out
// of scope. Only files that did not exist before the work belong here, so that nothing else
// can be using them.
class WrittenFiles {
  public:
    WrittenFiles() = default;
    WrittenFiles(const WrittenFiles&) = delete;
    WrittenFiles& operator=(const WrittenFiles&) = delete;
    ~WrittenFiles();
    void keep() { keep_ = true; }
    std::vector<std::filesystem::path> paths;

  private:
    bool keep_ = false;
};

// Deletes the one file at `path` (never a folder). The Io error of the system on failure.
Status remove_file_at(const std::filesystem::path& path);

// The end of the hidden name a content file deleted during a copy waits under: ".<name>" and
// this. Such a file left by a run that ended abruptly is one of the program's own temporaries.
inline constexpr std::string_view kContentHeldSuffix = ".eliminato-durante-copia";

// Where the content file at `path`, deleted while a copy read the folders, waits until the copy
// ends.
std::filesystem::path content_file_held(const std::filesystem::path& path);

// Held by a copy from before it opens its snapshot of the rows until it has read the content
// files they name: meanwhile `remove_content_file` only sets files aside. Several may live at
// once; when the last one goes, the files set aside are deleted.
class LetturaContenuti {
  public:
    LetturaContenuti();
    ~LetturaContenuti();
    LetturaContenuti(const LetturaContenuti&) = delete;
    LetturaContenuti& operator=(const LetturaContenuti&) = delete;
};

// Deletes the picture or attached file at `path` that no record names any more; while a copy is
// reading (`LetturaContenuti`), moves it to `content_file_held(path)` instead, to be deleted when
// the copy ends. Never a folder. The Io error of the system on failure.
Status remove_content_file(const std::filesystem::path& path);
