#include "db/transaction.h"

#include <cstdio>

#include "db/sqlite.h"

namespace db {

Result<Transaction> Transaction::begin(sqlite3* conn) {
    TRY(exec(conn, "BEGIN"));
    return Transaction(conn);
}

Status Transaction::commit() {
    if (conn_ == nullptr) return fail(AppError::other("transazione già conclusa"));
    TRY(exec(conn_, "COMMIT"));
    conn_ = nullptr;
    return {};
}

Transaction::~Transaction() {
    if (conn_ == nullptr) return;
    // SQLite may already have rolled back by itself (a full disk, an interrupted statement):
    // then there is nothing left to undo, and ROLLBACK would only fail.
    if (sqlite3_get_autocommit(conn_) != 0) return;
    if (auto done = exec(conn_, "ROLLBACK"); !done)
        std::fprintf(stderr, "annullamento della transazione non riuscito: %s\n",
                     format_app_error(done.error()).c_str());
}

}  // namespace db
