// The one database connection of the process and the lock that guards it.
//
// Owns: the `Db` (managed application state), its lock, `cedi_il_passo`, the connection's statement
// cache and its memo of values read. Guarantees: (1) every read or write of the database on the
// shared connection, on any thread, runs while holding `Db::mutex`, taken through `DbLock` (a long
// read may go instead to a `db::Istantanea`, a view of its own that needs no lock); (2) the lock is
// held for one short unit of work and released before anything slow that is not database work; (3)
// no transaction spans two holds of the lock: a unit of work that failed and left a transaction
// open (which `db::Transaction` never does) has it rolled back by the next `DbLock`, with a line on
// standard error, so the next unit starts on a connection in autocommit mode; (4) the write-ahead
// log is copied back into the file beside the commands (`WalCheckpointer`), never inside a unit of
// work that holds the lock.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "db/istantanea.h"
#include "db/read_memo.h"
#include "db/sqlite.h"
#include "db/statement_cache.h"
#include "db/wal_checkpoint.h"

struct Db {
    std::mutex mutex;
    // The units of work waiting for the lock: work done in batches lets them have it before its
    // next batch (`cedi_il_passo`), since the lock itself is not fair.
    std::atomic<int> in_attesa{0};
    // Work in batches beside the commands under way (the index upkeep): the fronts leave the
    // return of memory to its end, where it gives back itself (`app/memoria.h`).
    std::atomic<int> lavori_a_lotti{0};
    db::Connection connection;
    // Declared after the connection: it gives the connection's hook back before the close.
    std::unique_ptr<WalCheckpointer> checkpoints;
    // Declared after the connection: its statements are finalised before the connection closes.
    db::StatementCache statements;
    db::ReadMemo memo;
    // Declared after the connection: the views' connections wait here between documents and
    // close before it.
    db::RiservaIstantanee viste;
};

// Holds the `Db` lock for one unit of work and gives access to the connection.
class DbLock {
  public:
    explicit DbLock(Db& db) : db_(db), guard_(prenota(db)) {
        db.in_attesa.fetch_sub(1);
        roll_back_leftover();
    }
    sqlite3* conn() const { return db_.connection.get(); }
    // The statements kept for the connection; what it lends goes back before the lock is freed.
    db::StatementCache& statements() const { return db_.statements; }
    // Values kept from earlier reads, good only while the database has not changed since.
    db::ReadMemo& memo() const { return db_.memo; }

  private:
    static std::mutex& prenota(Db& db) {
        db.in_attesa.fetch_add(1);
        return db.mutex;
    }
    // Defined in db.cpp: rolls back a transaction that the previous holder left open.
    void roll_back_leftover();

    Db& db_;
    std::unique_lock<std::mutex> guard_;
};

// Between two batches of work done under the lock beside the commands: a pause of `pausa`, then
// until no unit of work waits for the lock (each one waiting has had it) or `massimo` has passed
// since the pause began. Without it, the thread of the batches, free at once, may take the lock
// again before a waiting command's thread has woken.
void cedi_il_passo(Db& db, std::chrono::milliseconds pausa, std::chrono::milliseconds massimo);
