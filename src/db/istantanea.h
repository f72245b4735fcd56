// A view of the database as it stood at one moment, read on a connection of its own without the
// `Db` lock: long reads (a safety copy of the whole archive, a list sorted whole) then hold no
// other command.
//
// Owns: `Istantanea`, `RiservaIstantanee`, `apri_istantanea`, `apri_lettura`, `file_del_database`.
// Guarantees: (1) only for a file in WAL mode, where a reader never keeps a writer waiting:
// otherwise none is opened, and the caller reads on the shared connection under the lock, as
// before; (2) every read of one `Istantanea` sees the same committed state, whatever the shared
// connection commits meanwhile (each unit of work commits whole, so that state is whole too);
// (3) it only reads (a read-only connection, queries only), has the program's SQL functions and
// collations, and is used by one thread at a time; (4) its read ends when it goes, and a connection
// given back to a `RiservaIstantanee` begins a new read before it serves another view.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "core/app_error.h"
#include "db/sqlite.h"

class DbLock;

namespace db {

// The connections of views that ended, kept for the next views of the same database: a view
// then costs one read to begin instead of opening the file, reading its schema and registering
// the functions again. At most `kMassimo` wait; each waits with no read open, so it holds back
// no copying of the write-ahead log. Lives as long as the database it serves (in its `Db`).
class RiservaIstantanee {
  public:
    static constexpr std::size_t kMassimo = 4;
    std::optional<Connection> prendi();
    void rendi(Connection conn);

  private:
    std::mutex mutex_;
    std::vector<Connection> libere_;
};

class Istantanea {
  public:
    Istantanea(Istantanea&& other) noexcept;
    Istantanea& operator=(Istantanea&& other) noexcept;
    Istantanea(const Istantanea&) = delete;
    Istantanea& operator=(const Istantanea&) = delete;
    ~Istantanea();

    sqlite3* conn() const { return conn_.get(); }

  private:
    friend Result<std::optional<Istantanea>> apri_istantanea(const std::filesystem::path& file,
                                                             RiservaIstantanee* riserva);
    Istantanea(Connection conn, RiservaIstantanee* riserva)
        : conn_(std::move(conn)), riserva_(riserva) {}
    void chiudi();
    Connection conn_;
    RiservaIstantanee* riserva_ = nullptr;  // where the connection goes when the view ends
};

// The file of the shared connection's database; empty for one held in memory.
std::filesystem::path file_del_database(const DbLock& lock);

// A read-only connection on `file` (the shared connection's database, in WAL mode), tuned for
// reads as the shared one is and with the program's SQL functions and collations, no read begun
// yet. None when `file` is empty or not in WAL mode; failure (Db) when it cannot be opened.
Result<std::optional<Connection>> apri_lettura(const std::filesystem::path& file);

// Opens a view of `file` (the shared connection's database, which must stay open meanwhile) and
// begins its read, on a connection of `riserva` when one waits there (then given back to it when
// the view ends). None when `file` is empty or not in WAL mode; failure (Db) when the connection
// cannot be opened or read.
Result<std::optional<Istantanea>> apri_istantanea(const std::filesystem::path& file,
                                                  RiservaIstantanee* riserva = nullptr);

}  // namespace db
