// Prepared statements kept for reuse on the one connection, so that a query run again and again
// (one calculation after another) is compiled by SQLite once, not on every call.
//
// Owns: `StatementCache` (the idle prepared statements of one connection, by SQL text) and
// `CachedStatement` (one statement lent out of it).
// Guarantees: (1) a statement is lent to one holder at a time: asking for a text whose statement
// is lent already prepares another one, so nested or interleaved uses never reset each other's
// rows; (2) a statement comes back reset and with its parameters cleared, on every exit path,
// so no value bound for one use (nor a refused bind) reaches the next; (3) the cache holds
// at most `kCapacity` idle statements, the least recently returned are finalised first; (4) the
// statements all belong to one connection: asked for another one, the cache finalises what it
// holds and starts again; (5) only statements are cached, never rows, so every query reads the
// database afresh. Like the connection, the cache is used only under the `Db` lock, and a
// `CachedStatement` must be dropped before that lock is released.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "db/sqlite.h"

namespace db {

class StatementCache;

// A statement lent by a `StatementCache`, given back (reset) when dropped. Move-only.
class CachedStatement {
  public:
    CachedStatement(CachedStatement&& other) noexcept
        : cache_(std::exchange(other.cache_, nullptr)),
          sql_(std::move(other.sql_)),
          stmt_(std::move(other.stmt_)) {}
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    ~CachedStatement();

    Statement& operator*() { return stmt_; }
    Statement* operator->() { return &stmt_; }

  private:
    friend class StatementCache;
    CachedStatement(StatementCache* cache, std::string sql, Statement stmt)
        : cache_(cache), sql_(std::move(sql)), stmt_(std::move(stmt)) {}

    StatementCache* cache_;
    std::string sql_;
    Statement stmt_;
};

class StatementCache {
  public:
    static constexpr std::size_t kCapacity = 64;

    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement of `sql` on `conn`: an idle one prepared before, or a new one. A failure to
    // prepare is the Db error, and the cache is left as it was.
    Result<CachedStatement> prepare(sqlite3* conn, std::string_view sql);

    // Finalises every idle statement (lent ones are finalised when dropped).
    void clear();

    std::size_t idle() const { return idle_.size(); }

  private:
    friend class CachedStatement;
    void give_back(std::string sql, Statement stmt);

    struct Idle {
        std::string sql;
        Statement stmt;
    };
    sqlite3* conn_ = nullptr;
    std::vector<Idle> idle_;  // least recently returned first
};

}  // namespace db
