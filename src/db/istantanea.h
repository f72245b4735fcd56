// A view of the database as it stood at one moment, read on a connection of its own without the
// `Db` lock: long reads (a safety copy of the whole archive, a list sorted whole) then hold no
// other command.
//
// Owns: `Istantanea`, `apri_istantanea`, `apri_lettura`, `file_del_database`.
// Guarantees: (1) only for a file in WAL mode, where a reader never keeps a writer waiting:
// otherwise none is opened, and the caller reads on the shared connection under the lock, as
// before; (2) every read of one `Istantanea` sees the same committed state, whatever the shared
// connection commits meanwhile (each unit of work commits whole, so that state is whole too);
// (3) it only reads (a read-only connection, queries only), has the program's SQL functions and
// collations, and is used by one thread at a time; (4) its read ends when it goes.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>

#include "core/app_error.h"
#include "db/sqlite.h"

class DbLock;

namespace db {

class Istantanea {
  public:
    sqlite3* conn() const { return conn_.get(); }

  private:
    friend Result<std::optional<Istantanea>> apri_istantanea(const std::filesystem::path& file);
    explicit Istantanea(Connection conn) : conn_(std::move(conn)) {}
    Connection conn_;
};

// The file of the shared connection's database; empty for one held in memory.
std::filesystem::path file_del_database(const DbLock& lock);

// A read-only connection on `file` (the shared connection's database, in WAL mode), tuned for
// reads as the shared one is and with the program's SQL functions and collations, no read begun
// yet. None when `file` is empty or not in WAL mode; failure (Db) when it cannot be opened.
Result<std::optional<Connection>> apri_lettura(const std::filesystem::path& file);

// Opens a view of `file` (the shared connection's database, which must stay open meanwhile) and
// begins its read. None when `file` is empty or not in WAL mode; failure (Db) when the
// connection cannot be opened or read.
Result<std::optional<Istantanea>> apri_istantanea(const std::filesystem::path& file);

}  // namespace db
