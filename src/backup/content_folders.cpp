#include "backup/content_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include "files/output_file.h"
#include "ipc/app.h"

namespace fs = std::filesystem;

namespace {

Result<fs::path> content_dir(const App& app, const char* folder, const char* label) {
    const fs::path base = TRY(data_dir(app));
    fs::path dir = base / folder;
    // A content folder that is a link (or anything but a folder) would have every file written
    // wherever it leads, out of the data folder: it is refused, by whoever reads or writes
    // through it, before anything is touched.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return fail(AppError::other(
            std::string(label) + "«" + dir.string() +
            (S_ISLNK(st.st_mode) ? "» è un collegamento a un'altra posizione"
                                 : "» non è una cartella") +
            ": Tarvomelin tiene foto e allegati solo dentro la sua cartella dei dati; rimettici "
            "una cartella vera con quel nome"));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(AppError::other(std::string(label) + ec.message()));
    return dir;
}

}  // namespace

Result<fs::path> data_dir(const App& app) {
    if (app.paths.data_dir.empty())
        return fail(AppError::other("cartella dati: cartella dell'utente non determinabile"));
    return app.paths.data_dir;
}

Result<fs::path> images_dir(const App& app) {
    return content_dir(app, "images", "cartella immagini: ");
}

Result<fs::path> allegati_dir(const App& app) {
    return content_dir(app, "allegati", "cartella allegati: ");
}

bool content_file_in_place(const fs::path& path, std::uintmax_t size) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::uintmax_t>(st.st_size) == size;
}

Status store_content_file(const fs::path& path, std::string_view bytes) {
    if (content_file_in_place(path, bytes.size())) return {};
    return write_output_file(path, bytes);
}

Status remove_file_at(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return fail(AppError::io_errno(errno));
    if (S_ISDIR(st.st_mode)) return fail(AppError::io_errno(EISDIR));
    if (::unlink(path.c_str()) != 0) return fail(AppError::io_errno(errno));
    return {};
}

WrittenFiles::~WrittenFiles() {
    if (keep_) return;
    std::error_code ec;
    for (const fs::path& path : paths) fs::remove(path, ec);
}

namespace {

// The copies reading the content folders, and the files deleted meanwhile, set aside.
struct LettureInCorso {
    std::mutex mutex;
    int letture = 0;
    std::vector<fs::path> messi_da_parte;
};

LettureInCorso& letture_in_corso() {
    static LettureInCorso stato;
    return stato;
}

}  // namespace

fs::path content_file_held(const fs::path& path) {
    return path.parent_path() / ("." + path.filename().string() + std::string(kContentHeldSuffix));
}

LetturaContenuti::LetturaContenuti() {
    LettureInCorso& stato = letture_in_corso();
    const std::lock_guard<std::mutex> lock(stato.mutex);
    ++stato.letture;
}

LetturaContenuti::~LetturaContenuti() {
    LettureInCorso& stato = letture_in_corso();
    const std::lock_guard<std::mutex> lock(stato.mutex);
    if (--stato.letture > 0) return;
    for (const fs::path& path : stato.messi_da_parte) ::unlink(path.c_str());
    stato.messi_da_parte.clear();
}

Status remove_content_file(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return fail(AppError::io_errno(errno));
    if (S_ISDIR(st.st_mode)) return fail(AppError::io_errno(EISDIR));
    LettureInCorso& stato = letture_in_corso();
    const std::lock_guard<std::mutex> lock(stato.mutex);
    if (stato.letture == 0) {
        if (::unlink(path.c_str()) != 0) return fail(AppError::io_errno(errno));
        return {};
    }
    // Renamed within its folder: the copy finds it under the other name at once, and a file of
    // the same name stored meanwhile is a file of its own.
    const fs::path held = content_file_held(path);
    if (::rename(path.c_str(), held.c_str()) != 0) return fail(AppError::io_errno(errno));
    stato.messi_da_parte.push_back(held);
    return {};
}
