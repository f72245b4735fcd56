/*
 * Judges from file names and modification times whether a daily copy is due, and writes then
 * prunes copies as one locked step.
 */
#include "archivio/automatic_copy.h"

#include <sys/stat.h>

#include <ctime>
#include <mutex>

#include "archivio/copies_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kDayNs = 86'400LL * 1'000'000'000LL;

}  // namespace

std::int64_t now_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

bool copy_due(const fs::path& copies, std::int64_t now) {
    for (const fs::path& path : list_safety_copies(copies)) {
        // Names come in descending order, so the first automatic one decides alone; copies with
        // other names never count.
        if (!is_automatic_copy_name(path)) continue;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return true;
        const std::int64_t written =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
        const std::int64_t age = now - written;
        // An age of 23 hours gives false, exactly 86,400 s true; a negative age counts as due, or
        // a future date would hold copies back until it passed.
        return age < 0 || age >= kDayNs;
    }
    return true;
}

Result<SafetyCopySummary> make_safety_copy_now(Db& db, const SafetyCopyFolders& folders) {
    // Held until return, so the pruning is covered too.
    std::lock_guard copies_lock(safety_copies_mutex());
    // On failure TRY returns here, before the pruning can remove older copies.
    SafetyCopySummary summary = TRY(write_safety_copy_of(db, folders.images, folders.allegati,
                                                         folders.copies, folders.al_suo_posto));
    prune_safety_copies(folders.copies);
    return summary;
}
