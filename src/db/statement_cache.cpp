#include "db/statement_cache.h"

#include <iterator>

namespace db {

CachedStatement::~CachedStatement() {
    if (cache_ != nullptr && stmt_.get() != nullptr)
        cache_->give_back(std::move(sql_), std::move(stmt_));
}

Result<CachedStatement> StatementCache::prepare(sqlite3* conn, std::string_view sql) {
    if (conn != conn_) {
        clear();
        conn_ = conn;
    }
    // Searched from the most recently returned end: the statements of a loop are found first.
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        if (it->sql == sql) {
            auto found = std::prev(it.base());
            CachedStatement lent(this, std::move(found->sql), std::move(found->stmt));
            idle_.erase(found);
            return lent;
        }
    }
    Statement stmt = TRY(Statement::prepare(conn, sql));
    return CachedStatement(this, std::string(sql), std::move(stmt));
}

void StatementCache::clear() {
    idle_.clear();
}

void StatementCache::give_back(std::string sql, Statement stmt) {
    // A reset after a failed step repeats that failure, which its holder has had already; the
    // statement itself is ready to run again. One of a connection given up meanwhile goes.
    (void)stmt.reset();
    stmt.clear_bindings();
    if (sqlite3_db_handle(stmt.get()) != conn_) return;
    if (idle_.size() >= kCapacity) idle_.erase(idle_.begin());
    idle_.push_back({std::move(sql), std::move(stmt)});
}

}  // namespace db
