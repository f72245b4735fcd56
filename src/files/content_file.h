// Bounded reading of one file that comes from outside the program's control.
//
// Owns: `kMaxContentFileBytes`, `is_safe_file_name`, `read_content_file`, `read_file_chunks`,
// `open_content_file`, `ContentFile` and `open_own_file`.
// Guarantees: (1) only a regular file is read, never a pipe, device or folder, and opening one
// never blocks; (2) no more than the caller's limit is ever held in memory, also when the file
// grows while it is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "core/app_error.h"

// The largest attached file the program keeps (and reads back from a backup): 200 MiB.
inline constexpr std::uintmax_t kMaxContentFileBytes = 200ull * 1024 * 1024;

// True when `name` may be joined to a folder: not empty, no "/", no "\", no ".." anywhere.
bool is_safe_file_name(std::string_view name);

// The refusal's text for content beyond `limit` bytes: "il file supera i N MiB".
std::string testo_oltre_limite(std::uintmax_t limit);

// The whole content of the regular file at `path`. Failures (Io): the system's cause, or
// "non è un file regolare", or "il file supera i N MiB" when it is larger than `limit` bytes
// (checked before reading and again on the bytes read, should the file grow meanwhile).
Result<std::string> read_content_file(const std::filesystem::path& path, std::uintmax_t limit);

// Reads the regular file at `path` from start to end in pieces of at most `chunk` bytes, giving
// each to `take` in order; nothing larger than one piece is held. A failure of `take` ends the
// reading with its error. Failures (Io): the system's cause, or "non è un file regolare".
Status read_file_chunks(const std::filesystem::path& path, std::size_t chunk,
                        const std::function<Status(std::string_view)>& take);

// The regular file at `path` opened for reading as the two readers above open it (never a pipe,
// device or folder; opening never blocks): its descriptor, which the caller owns and closes.
// Failures (Io): the system's cause, or "non è un file regolare".
Result<int> open_content_file(const std::filesystem::path& path);

// The regular file at `path` opened as `open_content_file` opens it, refused when it is larger
// than `limit` bytes: its descriptor, which the caller owns and closes, and its size when opened.
// Failures (Io): those of `open_content_file`, or "il file supera i N MiB".
struct ContentFile {
    int fd = -1;
    std::uintmax_t size = 0;
};
Result<ContentFile> open_content_file(const std::filesystem::path& path, std::uintmax_t limit);

// A regular file opened as the folder holding it has it, not through a symbolic link.
struct OwnFile {
    int fd = -1;              // owned by the caller, who closes it
    std::uintmax_t size = 0;  // its size when opened
};

// Why `open_own_file` did not open a file.
enum class OwnFileFault {
    kMissing,       // nothing of that name
    kSymbolicLink,  // a symbolic link, not followed
    kNotRegular,    // a folder, a pipe, a device, a socket
    kTooLarge,      // above the caller's limit
    kHardLink,      // a regular file with more than one name: its bytes may belong elsewhere
    kUnreadable,    // any other failure of the system: `cause` says which
};

struct OwnFileRefusal {
    OwnFileFault fault = OwnFileFault::kUnreadable;
    std::string cause;  // the system's cause, for kUnreadable
};

// The file at `path` opened for reading only when its own last component is a regular file with
// a single name, never a symbolic link (O_NOFOLLOW), pipe, device, folder or a second name of a
// file that lies elsewhere, of at most `limit` bytes: what a file that comes with someone else's
// archive may be. Opening never blocks. The refusal says why.
std::variant<OwnFile, OwnFileRefusal> open_own_file(const std::filesystem::path& path,
                                                    std::uintmax_t limit);
