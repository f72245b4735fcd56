#include "files/content_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/fd.h"

namespace fs = std::filesystem;

namespace {

// Opens `path` for reading when it is a regular file; its descriptor and size.
Result<std::pair<int, std::uintmax_t>> open_regular(const fs::path& path, bool follow = true) {
    // O_NONBLOCK so that a pipe or device put in place of a file cannot hang the open; a regular
    // file ignores the flag.
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (!follow && errno == ELOOP) return fail(AppError::io("è un collegamento simbolico"));
        return fail(AppError::io_errno(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(AppError::io_errno(code));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(AppError::io("non è un file regolare"));
    }
    return std::pair{fd, static_cast<std::uintmax_t>(st.st_size)};
}

}  // namespace

bool is_safe_file_name(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

std::string testo_oltre_limite(std::uintmax_t limit) {
    return "il file supera i " + std::to_string(limit / (1024 * 1024)) + " MiB";
}

Result<int> open_content_file(const fs::path& path) {
    return TRY(open_regular(path)).first;
}

Result<ContentFile> open_content_file(const fs::path& path, std::uintmax_t limit) {
    const auto [fd, size] = TRY(open_regular(path));
    if (size > limit) {
        ::close(fd);
        return fail(AppError::io(testo_oltre_limite(limit)));
    }
    return ContentFile{fd, size};
}

std::variant<OwnFile, OwnFileRefusal> open_own_file(const fs::path& path, std::uintmax_t limit) {
    const auto refused = [](OwnFileFault fault, std::string cause = {}) {
        return OwnFileRefusal{fault, std::move(cause)};
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ELOOP) return refused(OwnFileFault::kSymbolicLink);
        if (errno == ENOENT) return refused(OwnFileFault::kMissing);
        return refused(OwnFileFault::kUnreadable, AppError::io_errno(errno).cause);
    }
    Fd file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refused(OwnFileFault::kUnreadable, AppError::io_errno(errno).cause);
    if (!S_ISREG(st.st_mode)) return refused(OwnFileFault::kNotRegular);
    if (st.st_nlink > 1) return refused(OwnFileFault::kHardLink);
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > limit) return refused(OwnFileFault::kTooLarge);
    return OwnFile{file.release(), size};
}

Status read_file_chunks(const fs::path& path, std::size_t chunk,
                        const std::function<Status(std::string_view)>& take) {
    const auto [fd, size] = TRY(open_regular(path));
    const Fd closer(fd);
    // No larger than the file (one byte more finds its end in the same read), and not filled:
    // `read` writes every byte handed on.
    std::string buffer;
    buffer.resize_and_overwrite(static_cast<std::size_t>(std::clamp<std::uintmax_t>(
                                    size + 1, 1, std::max<std::size_t>(chunk, 1))),
                                [](char*, std::size_t n) { return n; });
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(AppError::io_errno(errno));
        }
        if (n == 0) return {};
        TRY(take(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
    }
}

Result<std::string> read_content_file(const fs::path& path, std::uintmax_t limit) {
    const auto [fd, size] = TRY(open_regular(path));
    const Fd closer(fd);
    if (size > limit) return fail(AppError::io(testo_oltre_limite(limit)));
    std::string bytes;
    // Sized without filling: every byte kept is written by `read` below, and a large file is
    // then touched once rather than twice. One byte beyond the size: the read that finds the end
    // then needs no larger buffer, which would copy the whole file once more.
    const auto grow = [&bytes](std::size_t to) {
        bytes.resize_and_overwrite(to, [](char*, std::size_t n) { return n; });
    };
    grow(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // The file may have grown since fstat: read on, within the limit.
            if (bytes.size() >= limit + 1) break;
            grow(std::min<std::uintmax_t>(limit + 1, bytes.size() + 65536));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(AppError::io_errno(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit) return fail(AppError::io(testo_oltre_limite(limit)));
    bytes.resize(got);
    return bytes;
}
