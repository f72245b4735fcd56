/*
 * Reads one certificate by putting the shared column list into the SQL and letting
 * `db::query_certificato` run and map it.
 */
#include "db/load_certificato.h"

#include "db/readers.h"
#include "db/rows.h"
#include "db/sqlite.h"

Result<Certificato> load_certificato_record(sqlite3* conn, std::string_view id) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, db::with_columns("SELECT {} FROM certificati WHERE id=?1", db::CERTIFICATO_COLUMNS)));
    return db::query_certificato(stmt, id);
}
