#include "files/import_temporaneo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/content_file.h"
#include "files/fd.h"
#include "files/output_file.h"
#include "text/base64.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCartella = "tarvomelin-import";

AppError errore_cartella(std::string cause) {
    return AppError::io("cartella temporanea: " + std::move(cause));
}

// The folder, made when missing, opened without following a link and checked on what was
// opened, so a link or a folder swapped in between the two steps is not taken.
Result<fs::path> cartella_import(const fs::path& temp_root) {
    std::error_code ec;
    fs::create_directories(temp_root, ec);
    if (ec) return fail(errore_cartella(ec.message()));
    const fs::path dir = temp_root / kCartella;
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

}  // namespace

Result<std::string> bytes_data_url(std::string_view data_url, std::uintmax_t limit) {
    if (const std::size_t comma = data_url.find(','); comma != std::string_view::npos)
        data_url.remove_prefix(comma + 1);
    if (base64_decoded_size(data_url) > limit) return fail(AppError::io(testo_oltre_limite(limit)));
    return base64_decode(data_url);
}

std::string nome_file_import(std::string_view filename) {
    const std::size_t cut = filename.find_last_of("/\\");
    if (cut != std::string_view::npos) filename.remove_prefix(cut + 1);
    std::string name;
    name.reserve(filename.size());
    for (std::size_t i = 0; i < filename.size(); ++i) {
        const auto c = static_cast<unsigned char>(filename[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < filename.size()) {
            const auto next = static_cast<unsigned char>(filename[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        name += static_cast<char>(c);
    }
    if (name.empty() || name == "." || name == "..") return "prezzario";
    return name;
}

Result<fs::path> salva_import_temporaneo(const fs::path& temp_root, std::string_view filename,
                                         std::string_view bytes) {
    const fs::path dir = TRY(cartella_import(temp_root));
    const fs::path target = dir / nome_file_import(filename);
    TRY(write_output_file(target, bytes));
    return target;
}
