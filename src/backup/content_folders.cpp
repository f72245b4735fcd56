#include "backup/content_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "app/app.h"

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

std::string too_large(std::uintmax_t limit) {
    return "il file supera i " + std::to_string(limit / (1024 * 1024)) + " MiB";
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

Status remove_file_at(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return fail(AppError::io_errno(errno));
    if (S_ISDIR(st.st_mode)) return fail(AppError::io_errno(EISDIR));
    if (::unlink(path.c_str()) != 0) return fail(AppError::io_errno(errno));
    return {};
}

Result<std::string> read_content_file(const fs::path& path, std::uintmax_t limit) {
    // O_NONBLOCK so that a pipe or device put in place of a file cannot hang the open; a regular
    // file ignores the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fail(AppError::io_errno(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(AppError::io_errno(errno));
    if (!S_ISREG(st.st_mode)) return fail(AppError::io("non è un file regolare"));
    if (static_cast<std::uintmax_t>(st.st_size) > limit)
        return fail(AppError::io(too_large(limit)));
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // The file may have grown since fstat: read on, within the limit.
            if (bytes.size() >= limit + 1) break;
            bytes.resize(std::min<std::uintmax_t>(limit + 1, bytes.size() + 65536));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(AppError::io_errno(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit) return fail(AppError::io(too_large(limit)));
    bytes.resize(got);
    return bytes;
}
