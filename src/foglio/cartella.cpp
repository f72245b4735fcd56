/*
 * Gives workbook readers a private stream over an already open file, picks the sheet to read, and
 * assembles the answer from the sheet names and the rows read. Failures are worded by the step
 * that met them, except limit errors, which pass through unprefixed so that a caller trying
 * formats in turn does not take them for an opening failure.
 */
#include "foglio/cartella.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foglio/griglia_foglio.h"
#include "foglio/zip_membri.h"

namespace {

// Written by `errore_apertura` and matched by `apertura_fallita`: both must keep using this one
// text.
constexpr std::string_view kApertura = "apertura foglio: ";

// Limits are recognised by their cause text alone, so rewording a cause after it is made would
// hide it here.
bool e_limite(const AppError& error) {
    return error.cause == troppe_celle().cause || error.cause == troppo_testo().cause ||
           error.cause == troppa_memoria().cause || error.cause == troppo_decompresso().cause;
}

}  // namespace

Result<std::FILE*> flusso_file(const FileCartella& file) {
    // A descriptor of its own shares the file's offset with the caller's, and is moved to the
    // start before anything is read through it.
    const int fd = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return fail(AppError::io_errno(errno));
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        // Saved first, since `close` may overwrite `errno`.
        const int code = errno;
        ::close(fd);
        return fail(AppError::io_errno(code));
    }
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        const int code = errno;
        ::close(fd);
        return fail(AppError::io_errno(code));
    }
    // From here `fclose` closes the duplicate; the caller's descriptor stays open.
    return stream;
}

std::size_t scegli_foglio(const std::vector<std::string>& sheets, const std::vector<bool>& nascosti,
                          const std::optional<std::string>& wanted) {
    // A hidden sheet can be chosen by name; a name not found falls through without an error.
    if (wanted)
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i] == *wanted) return i;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (i >= nascosti.size() || !nascosti[i]) return i;
    return 0;
}

CartellaLetta cartella_letta(std::vector<std::string> names, const std::vector<bool>& nascosti,
                             std::size_t index, bool con_nascosti, GrigliaFoglio grid) {
    CartellaLetta out;
    // Copied before the loop below moves the names out.
    out.sheet = names[index];
    out.grid = std::move(grid);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool nascosto = i < nascosti.size() && nascosti[i];
        if (nascosto) out.fogli_nascosti.push_back(names[i]);
        // The sheet read is listed whatever it is, so that the list can show it chosen.
        if (!nascosto || con_nascosti || i == index) out.sheets.push_back(std::move(names[i]));
    }
    return out;
}

AppError errore_apertura(AppError cause) {
    if (e_limite(cause)) return cause;
    return AppError::other(std::string(kApertura) + cause.cause);
}

AppError errore_apertura(std::string_view description) {
    return AppError::other(std::string(kApertura) + std::string(description));
}

AppError errore_lettura(std::string_view sheet, AppError cause) {
    if (e_limite(cause)) return cause;
    return AppError::other("lettura foglio '" + std::string(sheet) + "': " + cause.cause);
}

bool apertura_fallita(const AppError& error) {
    return error.kind == ErrorKind::Other && error.cause.starts_with(kApertura);
}

AppError nessun_foglio() {
    return AppError::other("nessun foglio nel file");
}
