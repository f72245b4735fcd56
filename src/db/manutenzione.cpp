/*
 * Reads a project's maintenance plan with two separate queries, one for the introduction and one
 * for the sheets; finding nothing is an ordinary result in both, not an error.
 */
#include "db/manutenzione.h"

#include "db/readers.h"
#include "db/sqlite.h"

namespace db {

Result<std::string> read_premessa_manutenzione(sqlite3* conn, std::string_view project_id) {
    Statement stmt = TRY(
        Statement::prepare(conn, "SELECT premessa FROM manutenzione_piani WHERE project_id=?1"));
    Rows rows = TRY(bind_one_param(stmt, project_id));
    std::optional<Row> row = TRY(rows.next());
    // Only an absent row becomes the empty text; a failed step has already returned through `TRY`.
    if (!row) return std::string();
    return get_text(*row, 0);
}

Result<std::vector<SchedaManutenzione>> collect_schede_manutenzione(Rows& rows) {
    return collect_rows(rows, read_scheda_manutenzione);
}

Result<std::vector<SchedaManutenzione>> load_schede_manutenzione(sqlite3* conn,
                                                                 std::string_view project_id) {
    Statement stmt = TRY(Statement::prepare(conn, SCHEDE_MANUTENZIONE_SELECT));
    Rows rows = TRY(bind_one_param(stmt, project_id));
    return collect_schede_manutenzione(rows);
}

}  // namespace db
