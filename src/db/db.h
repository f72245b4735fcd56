// The one database connection of the process and the lock that guards it.
//
// Owns: the `Db` (managed application state), its lock, the connection's statement cache and
// its memo of values read.
// Guarantees: (1) every read or write of the database, on any thread, runs while holding
// `Db::mutex`, taken through `DbLock`; (2) the lock is held for one short unit of work and
// released before anything slow that is not database work; (3) no transaction spans two holds of
// the lock: a unit of work that failed and left a transaction open (which `db::Transaction`
// never does) has it rolled back by the next `DbLock`, with a line on standard error, so the next
// unit starts on a connection in autocommit mode.
#pragma once

#include <sqlite3.h>

#include <mutex>

#include "db/read_memo.h"
#include "db/sqlite.h"
#include "db/statement_cache.h"

struct Db {
    std::mutex mutex;
    db::Connection connection;
    // Declared after the connection: its statements are finalised before the connection closes.
    db::StatementCache statements;
    db::ReadMemo memo;
};

// Holds the `Db` lock for one unit of work and gives access to the connection.
class DbLock {
  public:
    explicit DbLock(Db& db) : db_(db), guard_(db.mutex) { roll_back_leftover(); }
    sqlite3* conn() const { return db_.connection.get(); }
    // The statements kept for the connection; what it lends goes back before the lock is freed.
    db::StatementCache& statements() const { return db_.statements; }
    // Values kept from earlier reads, good only while the database has not changed since.
    db::ReadMemo& memo() const { return db_.memo; }

  private:
    // Defined in db.cpp: rolls back a transaction that the previous holder left open.
    void roll_back_leftover();

    Db& db_;
    std::unique_lock<std::mutex> guard_;
};
