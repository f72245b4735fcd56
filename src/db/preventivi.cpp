/*
 * Reads a quote by its id and, separately, a quote's items, leaving the conversion of rows into
 * records to the shared readers; only the first read tells an unknown quote apart.
 */
#include "db/preventivi.h"

#include <optional>
#include <string>

#include "db/readers.h"
#include "db/rows.h"
#include "db/sqlite.h"

namespace db {

Result<Preventivo> load_preventivo(sqlite3* conn, std::string_view id) {
    Statement stmt = TRY(Statement::prepare(conn, "SELECT * FROM preventivi WHERE id=?1"));
    Rows rows = TRY(bind_one_param(stmt, id));
    std::optional<Row> row = TRY(rows.next());
    // A query that matches nothing ends without an SQLite error, so the missing row becomes an
    // error here.
    if (!row) return fail(AppError::not_found("preventivo", id));
    return read_preventivo(*row);
}

Result<std::vector<PreventivoVoce>> load_preventivo_voci(sqlite3* conn,
                                                         std::string_view preventivo_id) {
    return query_all(conn,
                     "SELECT * FROM preventivo_voci WHERE preventivo_id=?1 ORDER BY posizione",
                     {preventivo_id}, read_preventivo_voce);
}

}  // namespace db
