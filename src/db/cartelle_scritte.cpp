/*
 * Keeps a small map of folder to last-write second as JSON under one settings key.
 * `note_write_folder` loads the map, prunes it, adds the folder and stores it whole;
 * `recent_write_folders` loads it and filters by age.
 */
#include "db/cartelle_scritte.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/json.h"
#include "db/app_meta.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWriteFoldersKey = "cartelle_scritte";

std::int64_t seconds_of(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

// The noted folders with the second each was last written into; an unreadable value gives none.
Result<std::map<std::string, std::int64_t>> noted_folders(sqlite3* conn) {
    std::map<std::string, std::int64_t> noted;
    const std::optional<std::string> stored = TRY(db::get_meta(conn, kWriteFoldersKey));
    if (!stored) return noted;
    const auto parsed = parse_json(*stored);
    if (!parsed || !parsed->is_object()) return noted;
    // An entry whose second is not an integer is dropped alone; the others stay.
    for (const auto& [folder, when] : parsed->items())
        if (when.is_number_integer()) noted[folder] = when.get<std::int64_t>();
    return noted;
}

}  // namespace

Status note_write_folder(sqlite3* conn, const fs::path& folder,
                         std::chrono::system_clock::time_point now) {
    std::map<std::string, std::int64_t> noted = TRY(noted_folders(conn));
    const std::int64_t seconds = seconds_of(now);
    // Noted at second 1000, a folder is skipped up to 1059 and written again at 1060. A note later
    // than `now`, as after the clock was set back, is replaced.
    if (const auto it = noted.find(folder.string());
        it != noted.end() && it->second <= seconds && seconds - it->second < 60)
        return {};
    const std::int64_t oldest = seconds_of(now - kWriteFolderKept);
    std::erase_if(noted, [&](const auto& entry) { return entry.second < oldest; });
    noted[folder.string()] = seconds;
    // A loop, since the stored map may exceed the limit by more than one.
    while (noted.size() > kWriteFoldersMax) {
        auto least = std::min_element(noted.begin(), noted.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        });
        noted.erase(least);
    }
    Json out = Json::object();
    for (const auto& [path, when] : noted) out[sanitize_utf8(path)] = when;
    return db::set_meta(conn, kWriteFoldersKey, write_json(out));
}

Result<std::vector<fs::path>> recent_write_folders(sqlite3* conn,
                                                   std::chrono::system_clock::time_point now) {
    const std::int64_t oldest = seconds_of(now - kWriteFolderKept);
    std::vector<fs::path> folders;
    // Filtered here too, because old entries are erased only when a note is written.
    for (const auto& [path, when] : TRY(noted_folders(conn)))
        if (when >= oldest) folders.emplace_back(path);
    return folders;
}
