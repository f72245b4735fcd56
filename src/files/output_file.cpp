#include "files/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "files/content_file.h"
#include "files/fd.h"
#include "files/output_copy.h"
#include "text/citazione.h"

namespace fs = std::filesystem;

namespace {

std::string random_suffix() {
    static const char hex[] = "0123456789abcdef";
    unsigned char bytes[4] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // The name only has to avoid other writers in the same folder; O_EXCL catches a clash.
        const auto pid = static_cast<unsigned>(::getpid());
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(pid >> (8 * i));
    }
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(AppError::io_errno(errno));
        }
        if (n == 0) return fail(AppError::io_errno(EIO));  // no progress: never loop forever
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the file is in place; only its durability across a crash is weaker
    ::fsync(fd);
    ::close(fd);
}

// Only a regular file is ever replaced, or a symbolic link (the link itself, never what it points
// to): a pipe, a socket or a device in the target's place would be swapped for the document, and
// one reached by a program with rights over "/dev" is a system device. Looked at without following
// a link, before anything is written and again just before the rename. The file's state when
// there is one, none when there is nothing at `target`.
Result<std::optional<struct stat>> destinazione_scrivibile(const fs::path& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::optional<struct stat>{};
        return fail(AppError::io_errno(errno));
    }
    if (S_ISDIR(st.st_mode)) return fail(AppError::io_errno(EISDIR));
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return fail(AppError::io("non è un file regolare, non lo sostituisco: «" +
                                 cita(target.string()) + "»"));
    return std::optional<struct stat>{st};
}

// The common path of every writer: `fill` writes the whole content into the temporary file,
// which is flushed, synced and closed, and waits to be published.
Result<StagedOutputFile> stage_output_with(const fs::path& target,
                                           const std::function<Status(int)>& fill,
                                           Durability durability = Durability::kFull) {
    // The checks that opening the target for writing would make, before anything is written.
    mode_t mode = 0666;
    bool keep_mode = false;
    const std::optional<struct stat> st = TRY(destinazione_scrivibile(target));
    if (st && S_ISREG(st->st_mode)) {
        // O_NOFOLLOW|O_NONBLOCK: whatever took the file's place meanwhile is neither followed
        // nor waited on.
        const int probe =
            ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
        if (probe < 0) return fail(AppError::io_errno(errno));
        ::close(probe);
        mode = st->st_mode & 07777;
        keep_mode = true;
    }

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    int fd = -1;
    fs::path temp_path;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp_path = folder / ("." + name + ".tmp-" + random_suffix());
        fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) return fail(AppError::io_errno(errno));
    }
    if (fd < 0) return fail(AppError::io_errno(EEXIST));
    Fd file(fd);
    // A regenerable document is synced here only when it is to replace a file; `publish` looks
    // again before the rename.
    const bool sync = durability == Durability::kFull || st.has_value();
    StagedOutputFile staged(temp_path, target, durability, sync);

    if (keep_mode && ::fchmod(file.get(), mode) != 0) return fail(AppError::io_errno(errno));
    TRY(fill(file.get()));
    if (sync && ::fsync(file.get()) != 0) return fail(AppError::io_errno(errno));
    if (file.close() != 0) return fail(AppError::io_errno(errno));
    return staged;
}

Status write_output_with(const fs::path& target, const std::function<Status(int)>& fill,
                         Durability durability = Durability::kFull) {
    return TRY(stage_output_with(target, fill, durability)).publish();
}

// Flushes the bytes of the file at `path` to the disk.
Status sync_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return fail(AppError::io_errno(errno));
    const Fd file(fd);
    if (::fsync(fd) != 0) return fail(AppError::io_errno(errno));
    return {};
}

}  // namespace

bool is_output_temp_name(std::string_view name) {
    constexpr std::string_view marker = ".tmp-";
    constexpr std::size_t digits = 8;
    if (name.size() < 1 + 1 + marker.size() + digits || name.front() != '.') return false;
    const std::string_view suffix = name.substr(name.size() - digits);
    return name.substr(name.size() - digits - marker.size(), marker.size()) == marker &&
           std::all_of(suffix.begin(), suffix.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Status write_output_file(const fs::path& target, std::string_view bytes, Durability durability) {
    return write_output_with(
        target, [bytes](int fd) { return write_all(fd, bytes); }, durability);
}

Status write_output_file(const fs::path& target,
                         const std::function<Status(const OutputSink&)>& fill) {
    return write_output_with(target, [&fill](int fd) {
        return fill([fd](std::string_view piece) { return write_all(fd, piece); });
    });
}

Status copy_output_file(const fs::path& target, const fs::path& source) {
    constexpr std::size_t kPiece = 1 << 20;
    return write_output_with(target, [&source](int fd) {
        return read_file_chunks(source, kPiece,
                                [fd](std::string_view piece) { return write_all(fd, piece); });
    });
}

StagedOutputFile::StagedOutputFile(fs::path temp, fs::path target, Durability durability,
                                   bool synced)
    : temp_(std::move(temp)),
      target_(std::move(target)),
      durability_(durability),
      synced_(synced) {}

StagedOutputFile::StagedOutputFile(StagedOutputFile&& other) noexcept
    : temp_(std::exchange(other.temp_, {})),
      target_(std::move(other.target_)),
      durability_(other.durability_),
      synced_(other.synced_) {}

StagedOutputFile& StagedOutputFile::operator=(StagedOutputFile&& other) noexcept {
    if (this != &other) {
        drop();
        temp_ = std::exchange(other.temp_, {});
        target_ = std::move(other.target_);
        durability_ = other.durability_;
        synced_ = other.synced_;
    }
    return *this;
}

StagedOutputFile::~StagedOutputFile() {
    drop();
}

void StagedOutputFile::drop() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

Status StagedOutputFile::publish() {
    if (temp_.empty()) return fail(AppError::io_errno(ENOENT));
    const std::optional<struct stat> present = TRY(destinazione_scrivibile(target_));
    // A file that appeared meanwhile is never replaced by bytes not yet on the disk.
    if (!synced_ && present) {
        TRY(sync_file(temp_));
        synced_ = true;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(AppError::io_errno(errno));
    temp_.clear();
    if (durability_ == Durability::kFull)
        sync_folder(target_.has_parent_path() ? target_.parent_path() : fs::path("."));
    return {};
}

Result<StagedOutputFile> stage_output_file(const fs::path& target,
                                           const std::function<Status(const OutputSink&)>& fill,
                                           Durability durability) {
    return stage_output_with(
        target,
        [&fill](int fd) {
            return fill([fd](std::string_view piece) { return write_all(fd, piece); });
        },
        durability);
}
