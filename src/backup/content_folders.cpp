#include "backup/content_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "app/app.h"
#include "files/output_file.h"

namespace fs = std::filesystem;

namespace {

Result<fs::path> content_dir(const App& app, const char* folder, const char* label) {
    const fs::path base = TRY(data_dir(app));
    fs::path dir = base / folder;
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

bool is_safe_file_name(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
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
