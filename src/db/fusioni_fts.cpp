#include "db/fusioni_fts.h"

#include <string>

#include "db/sqlite.h"
#include "db/transaction.h"

namespace db {
namespace {

// SQLite's own value of the setting: merge a level once it holds four segments.
constexpr int kFusioneAutomatica = 4;

// The pages of output one quantum of merging writes: a few milliseconds of work at most, so that
// a step overruns its time by little.
constexpr int kPagineAQuanto = 16;

std::string comando(std::string_view table) {
    const std::string t(table);
    return "INSERT INTO " + t + "(" + t + ", rank) VALUES (?1, ?2)";
}

}  // namespace

Status sospendi_fusioni(sqlite3* conn, std::string_view table) {
    Statement set = TRY(Statement::prepare(conn, comando(table)));
    set.bind(1, "automerge").bind(2, std::int64_t{0});
    return set.run();
}

Result<bool> fusioni_sospese(sqlite3* conn, std::string_view table) {
    Statement exists = TRY(Statement::prepare(
        conn,
        "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 AND sql LIKE "
        "'CREATE VIRTUAL TABLE%'"));
    exists.bind(1, table);
    if (!TRY(exists.step())) return false;
    Statement value = TRY(Statement::prepare(
        conn, "SELECT 1 FROM " + std::string(table) + "_config WHERE k='automerge' AND v=0"));
    return TRY(value.step());
}

Result<bool> passo_fusioni(sqlite3* conn, std::string_view table, bool completa,
                           std::chrono::steady_clock::duration tempo) {
    if (!TRY(fusioni_sospese(conn, table))) return true;
    Transaction tx = TRY(Transaction::begin(conn));
    Statement merge = TRY(Statement::prepare(conn, comando(table)));
    const auto start = std::chrono::steady_clock::now();
    bool left = true;
    do {
        // A quantum that merged nothing changes no row but its own command's: nothing is left.
        const sqlite3_int64 before = sqlite3_total_changes64(conn);
        merge.bind(1, "merge").bind(2, std::int64_t{kPagineAQuanto});
        TRY(merge.run());
        TRY(merge.reset());
        left = sqlite3_total_changes64(conn) - before >= 2;
    } while (left && std::chrono::steady_clock::now() - start < tempo);
    const bool on = !left && completa;
    if (on) {
        merge.bind(1, "automerge").bind(2, std::int64_t{kFusioneAutomatica});
        TRY(merge.run());
    }
    TRY(tx.commit());
    return on;
}

}  // namespace db
