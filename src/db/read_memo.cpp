#include "db/read_memo.h"

namespace db {

Result<std::optional<DataStamp>> data_stamp(sqlite3* conn, StatementCache& statements) {
    // A null schema name asks for the highest transaction state over all attached databases.
    if (sqlite3_txn_state(conn, nullptr) == SQLITE_TXN_WRITE) return std::optional<DataStamp>();
    CachedStatement version = TRY(statements.prepare(conn, "PRAGMA data_version"));
    if (!TRY(version->step())) return fail(AppError::db("Query returned no rows"));
    return std::optional<DataStamp>(DataStamp{.conn = conn,
                                              .changes = sqlite3_total_changes64(conn),
                                              .version = sqlite3_column_int64(version->get(), 0)});
}

}  // namespace db
