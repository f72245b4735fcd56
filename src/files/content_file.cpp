#include "files/content_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fs = std::filesystem;

namespace {

std::string too_large(std::uintmax_t limit) {
    return "il file supera i " + std::to_string(limit / (1024 * 1024)) + " MiB";
}

}  // namespace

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
