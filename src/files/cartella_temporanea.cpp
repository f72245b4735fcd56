#include "files/cartella_temporanea.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "files/fd.h"

namespace fs = std::filesystem;

namespace {

AppError errore_cartella(std::string cause) {
    return AppError::io("cartella temporanea: " + std::move(cause));
}

}  // namespace

Result<fs::path> radice_temporanea() {
    std::error_code ec;
    fs::path root = fs::temp_directory_path(ec);
    if (ec) return fail(errore_cartella(ec.message()));
    return root;
}

// The folder is opened without following a link and checked on what was opened, so a link or a
// folder swapped in between the two steps is not taken.
Result<fs::path> cartella_temporanea_privata(const fs::path& temp_root, std::string_view nome) {
    std::error_code ec;
    fs::create_directories(temp_root, ec);
    if (ec) return fail(errore_cartella(ec.message()));
    const fs::path dir = temp_root / nome;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(errore_cartella(AppError::io_errno(errno).cause));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ELOOP || code == ENOTDIR)
            return fail(errore_cartella(dir.string() + " non è una cartella"));
        return fail(errore_cartella(AppError::io_errno(code).cause));
    }
    const Fd chiusa(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errore_cartella(AppError::io_errno(errno).cause));
    if (!S_ISDIR(st.st_mode)) return fail(errore_cartella(dir.string() + " non è una cartella"));
    if (st.st_uid != ::geteuid())
        return fail(errore_cartella(dir.string() + " appartiene a un altro utente"));
    // A folder of ours left open to others (made by hand, or under another umask) is closed.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        return fail(errore_cartella(AppError::io_errno(errno).cause));
    return dir;
}
