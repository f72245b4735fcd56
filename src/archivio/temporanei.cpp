/*
 * Sweeps a list of folders for leftover temporary files and counts those it deletes. The list
 * joins the folders the program derives from its data and documents locations with those the
 * caller passes in, and a set keeps a path from being swept twice. For each folder, one pass over
 * the entries picks candidates by name, kind and age, and a second pass unlinks them. A folder
 * that cannot be opened adds nothing to the count and does not stop the others.
 */
#include "archivio/temporanei.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "archivio/copies_folder.h"
#include "archivio/restore_copy.h"
#include "archivio/safety_copy.h"
#include "backup/content_folders.h"
#include "files/output_file.h"

namespace fs = std::filesystem;

namespace {

// An empty text is refused, because `std::all_of` alone would accept it.
bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// Removes the stale own temporary files of one folder, by their names relative to the open
// folder, so that a folder replaced meanwhile by a link leads nowhere else.
std::size_t sweep(const fs::path& folder, std::chrono::system_clock::time_point before) {
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return 0;
    DIR* dir = ::fdopendir(dir_fd);
    // `fdopendir` takes over the descriptor only when it succeeds, so on failure it must still be
    // closed here.
    if (!dir) {
        ::close(dir_fd);
        return 0;
    }
    std::size_t removed = 0;
    // Names are gathered first and unlinked after the walk, so this function does not change the
    // folder while `readdir` is going through it.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!is_own_temporary_name(name)) continue;
        struct stat st {};
        // Without following links, a link is seen as a link and fails the regular file test below,
        // whatever it points to.
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) +
                std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        if (changed < before) stale.emplace_back(name);
    }
    for (const std::string& name : stale)
        if (::unlinkat(dir_fd, name.c_str(), 0) == 0) ++removed;
    ::closedir(dir);  // closes `dir_fd` too
    return removed;
}

}  // namespace

bool is_own_temporary_name(std::string_view name) {
    if (is_output_temp_name(name)) return true;
    if (name.size() > 1 && name.front() == '.' && name.ends_with(kCopySpoolSuffix)) return true;
    if (name == kPendingProtectiveCopyName) return true;
    if (name.size() > 1 && name.front() == '.' && name.ends_with(kContentHeldSuffix)) return true;
    constexpr std::string_view seed = "tarvomelin.sqlite.seed-";
    // For "tarvomelin.sqlite.seed-123.tmp" the size is 30 and the seed 23, so 30 - 23 - 4 = 3
    // characters, "123", are tested. The subtraction cannot wrap: the seed ends in "-", so it
    // cannot overlap ".tmp".
    return name.starts_with(seed) && name.ends_with(".tmp") &&
           all_digits(name.substr(seed.size(), name.size() - seed.size() - 4));
}

std::vector<fs::path> own_write_folders(const fs::path& data_dir, const fs::path& documents_dir) {
    std::vector<fs::path> folders;
    // With an empty base, "images" and "allegati" would become relative paths and point into the
    // working directory.
    if (!data_dir.empty()) {
        folders.push_back(data_dir);
        folders.push_back(data_dir / "images");
        folders.push_back(data_dir / "allegati");
    }
    const fs::path copies = copies_dir_location(documents_dir, data_dir);
    if (!copies.empty()) {
        folders.push_back(copies);
        folders.push_back(copies / "contenuti");
    }
    return folders;
}

std::size_t remove_stale_temporaries(const fs::path& data_dir, const fs::path& documents_dir,
                                     std::chrono::system_clock::time_point before,
                                     const std::vector<fs::path>& written_into) {
    std::size_t removed = 0;
    std::set<fs::path> swept;
    for (const fs::path& folder : own_write_folders(data_dir, documents_dir))
        if (swept.insert(folder).second) removed += sweep(folder, before);
    // A relative path is passed over, since it would depend on the current working directory.
    for (const fs::path& folder : written_into)
        if (folder.is_absolute() && swept.insert(folder).second) removed += sweep(folder, before);
    return removed;
}
