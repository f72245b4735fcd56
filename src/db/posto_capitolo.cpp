#include "db/posto_capitolo.h"

#include <optional>
#include <string>

#include "db/load.h"
#include "db/rows.h"

namespace {

// The position right after the last row of the bill with key `chiave`, the row `escluso` left
// out; none when no such row exists.
Result<std::optional<std::int64_t>> dopo_ultima(sqlite3* conn, std::string_view computo_id,
                                                std::string_view chiave, std::string_view escluso) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT MAX(posizione) + 1 FROM righe_computo WHERE computo_id=?1 AND "
        "chiave_capitolo(capitolo)=?2 AND id<>?3"));
    // A text, never NULL: the no-chapter key is the empty text, and an empty view without data
    // binds as NULL, which equals nothing.
    const std::string chiave_testo(chiave);
    return db::query_first(stmt, {computo_id, chiave_testo, escluso},
                           [](const db::Row& row) { return db::get_opt_i64(row, 0); });
}

// Every row of the bill at `posizione` or behind it, `escluso` aside, moves down by one.
Status fai_posto(sqlite3* conn, std::string_view computo_id, std::int64_t posizione,
                 std::string_view escluso) {
    TRY(db::execute(conn,
                    "UPDATE righe_computo SET posizione=posizione+1 WHERE computo_id=?1 AND "
                    "posizione>=?2 AND id<>?3",
                    {computo_id, posizione, escluso}));
    return {};
}

}  // namespace

Result<std::int64_t> posto_per_nuova_riga(sqlite3* conn, std::string_view computo_id,
                                          std::string_view chiave) {
    const std::optional<std::int64_t> dopo = TRY(dopo_ultima(conn, computo_id, chiave, ""));
    if (!dopo) return next_posizione(conn, "righe_computo", "computo_id", computo_id);
    TRY(fai_posto(conn, computo_id, *dopo, ""));
    return *dopo;
}

Status porta_nel_capitolo(sqlite3* conn, std::string_view id, std::string_view computo_id,
                          std::string_view chiave) {
    const std::optional<std::int64_t> dopo = TRY(dopo_ultima(conn, computo_id, chiave, id));
    if (!dopo) return {};
    TRY(fai_posto(conn, computo_id, *dopo, id));
    TRY(db::execute(conn, "UPDATE righe_computo SET posizione=?2 WHERE id=?1", {id, *dopo}));
    return {};
}
