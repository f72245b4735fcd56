/*
 * Reads and writes single text values in `app_meta`, one prepared statement per call. A failed
 * prepare or step leaves through `TRY` as an error, which keeps it apart from a missing row.
 */
#include "db/app_meta.h"

#include "db/sqlite.h"

namespace db {

Result<std::optional<std::string>> get_meta(sqlite3* conn, std::string_view key) {
    auto stmt = TRY(Statement::prepare(conn, "SELECT value FROM app_meta WHERE key=?1"));
    stmt.bind(1, key);
    if (!TRY(stmt.step())) return std::optional<std::string>();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    if (text == nullptr) {
        // The column is NOT NULL, so a null here can only be a failed conversion (out of memory).
        if (sqlite3_errcode(conn) == SQLITE_NOMEM) return fail(last_error(conn));
        return std::optional<std::string>(std::string());
    }
    // Asked after `sqlite3_column_text`, so the count is that of the UTF-8 form; building by
    // length keeps embedded zero bytes.
    int size = sqlite3_column_bytes(stmt.get(), 0);
    return std::optional<std::string>(std::string(text, static_cast<std::size_t>(size)));
}

Status set_meta(sqlite3* conn, std::string_view key, std::string_view value) {
    auto stmt = TRY(Statement::prepare(conn,
                                       "INSERT INTO app_meta (key, value) VALUES (?1, ?2) "
                                       "ON CONFLICT(key) DO UPDATE SET value=excluded.value"));
    // The upsert's `excluded.value` is the text bound here as ?2.
    stmt.bind(1, key).bind(2, value);
    return stmt.run();
}

}  // namespace db
