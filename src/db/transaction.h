// The transaction guard: every multi-statement change of the database is one transaction.
//
// Owns: `db::Transaction`.
// Guarantees: (1) a transaction begun here ends on every exit path: `commit` ends it, and a
// guard destroyed without a successful commit rolls it back (an early return through TRY, an
// exception, a failed COMMIT); (2) a guard never outlives the hold of the `Db` lock under which
// it began: on the shared connection it is begun from a `DbLock`, and is declared after it so
// that it is destroyed first; (3) a guard never nests: beginning one inside an open transaction
// fails with SQLite's own error and leaves the outer transaction as it was.
#pragma once

#include <sqlite3.h>

#include <utility>

#include "core/app_error.h"
#include "db/db.h"

namespace db {

class Transaction {
  public:
    Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // Begins a transaction on the connection held by `lock`.
    [[nodiscard]] static Result<Transaction> begin(const DbLock& lock) {
        return begin(lock.conn());
    }
    // Begins a transaction on a connection nobody else can see (start-up, tests).
    [[nodiscard]] static Result<Transaction> begin(sqlite3* conn);

    // Commits. On failure the transaction is still open and the guard rolls it back when it is
    // destroyed; the Db error of COMMIT is returned.
    [[nodiscard]] Status commit();

  private:
    explicit Transaction(sqlite3* conn) : conn_(conn) {}
    sqlite3* conn_ = nullptr;  // null once committed or moved from
};

}  // namespace db
