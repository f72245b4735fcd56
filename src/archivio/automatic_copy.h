// The copy made on demand and the daily automatic copy, both into the copies folder and both
// followed by the pruning.
//
// Owns: `copy_due`, `now_ns` and `make_safety_copy_now`.
// Guarantees: (1) an automatic copy is due when no automatic copy exists, when the newest one
// (the greatest name) cannot be examined, is dated in the future, or was last written 86,400 s
// or more ago; (2) the copies' mutex is taken before the `Db` lock, and the `Db` lock is held
// at most while the archive is written (`write_safety_copy_of`); (3) nothing is pruned after a
// failed copy.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "archivio/safety_copy.h"
#include "core/app_error.h"

struct Db;

// Where a copy goes and what it copies from.
struct SafetyCopyFolders {
    std::filesystem::path copies;
    std::filesystem::path images;
    std::filesystem::path allegati;
    // Whether the data folder and its database are still the ones the program opened (none: not
    // asked): a copy or a restore asks it again before it writes, since the folder may be moved
    // or replaced while the work runs, and stops with its refusal.
    std::function<Status()> al_suo_posto;
};

// Whether the automatic copy is due in `copies` at `now_ns` (nanoseconds since the epoch, UTC).
bool copy_due(const std::filesystem::path& copies, std::int64_t now_ns);

// The current time in nanoseconds since the epoch.
std::int64_t now_ns();

// Writes a copy with an automatic name into `folders.copies`, then prunes the folder. The
// writer's error on failure (nothing pruned).
Result<SafetyCopySummary> make_safety_copy_now(Db& db, const SafetyCopyFolders& folders);
