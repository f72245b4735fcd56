// Values worked out from the database and kept between units of work, used again only while the
// database is provably unchanged since they were read.
//
// Owns: `DataStamp` with `data_stamp`, and `ReadMemo` (the kept values of one connection, by key).
// Guarantees: (1) two equal stamps of one connection mean that no row of its database changed in
// between, by this connection (`sqlite3_total_changes64` counts every row it inserts, updates or
// deletes, and never goes back) or by any other (`PRAGMA data_version` moves whenever another
// connection commits); (2) there is no stamp while a transaction is open, since a rollback
// would undo changes the count has already seen: nothing read inside one is kept, nor is a kept
// value used there; (3) a value is found only under the stamp it was kept with, and the first
// look under another stamp drops every value; (4) at most `kCapacity` values are kept, the
// oldest dropped first. Like the connection, the memo is used only under the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <any>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "db/statement_cache.h"

namespace db {

struct DataStamp {
    sqlite3* conn = nullptr;
    sqlite3_int64 changes = 0;
    sqlite3_int64 version = 0;
    bool operator==(const DataStamp&) const = default;
};

// The stamp of `conn` now; none while a transaction is open. A failing read of the data version
// is the Db error.
Result<std::optional<DataStamp>> data_stamp(sqlite3* conn, StatementCache& statements);

class ReadMemo {
  public:
    static constexpr std::size_t kCapacity = 32;

    ReadMemo() = default;
    ReadMemo(const ReadMemo&) = delete;
    ReadMemo& operator=(const ReadMemo&) = delete;

    // The value kept under `key` while the data were as `now` says, or null: none kept, one of
    // another type, or the data changed since (then every value is dropped).
    template <class T>
    const T* find(const DataStamp& now, std::string_view key) {
        if (!(now == stamp_)) {
            clear();
            stamp_ = now;
            return nullptr;
        }
        for (const auto& [k, value] : entries_)
            if (k == key) return std::any_cast<T>(&value);
        return nullptr;
    }

    // Keeps `value`, read while the data were as `read_at` says, under `key`, in place of what
    // was kept there; answers the kept value.
    template <class T>
    const T& keep(const DataStamp& read_at, std::string key, T value) {
        if (!(read_at == stamp_)) {
            clear();
            stamp_ = read_at;
        }
        std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
        if (entries_.size() >= kCapacity) entries_.erase(entries_.begin());
        entries_.emplace_back(std::move(key), std::any(std::move(value)));
        return *std::any_cast<T>(&entries_.back().second);
    }

    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

  private:
    DataStamp stamp_;
    std::vector<std::pair<std::string, std::any>> entries_;  // oldest first
};

}  // namespace db
