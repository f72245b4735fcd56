#include "db/connection.h"

#include "db/capitolo.h"
#include "db/migrations.h"
#include "db/ordering.h"
#include "db/schema.h"
#include "db/sum_aggregates.h"
#include "db/uuid.h"
#include "importi/sql_functions.h"

namespace db {
namespace {

int collazione_codice(void* /*unused*/, int na, const void* a, int nb, const void* b) {
    return compare_codici(
        std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

Status register_collazione_codice(sqlite3* conn) {
    const std::string nome(kCollazioneCodice);
    const int rc = sqlite3_create_collation_v2(conn, nome.c_str(), SQLITE_UTF8, nullptr,
                                               collazione_codice, nullptr);
    if (rc == SQLITE_OK) return {};
    return fail(last_error(conn));
}

}  // namespace

Result<Connection> open_database(const std::filesystem::path& file) {
    // 4. Read-write, created when missing, URI names, multi-thread mode, extended codes.
    Connection conn = TRY(open_connection(file.string()));

    // 5. The journal mode answers with the mode now in force; answer and failure are ignored
    // (a read-only medium keeps the old mode, and the file still works).
    if (auto stmt = Statement::prepare(conn.get(), "PRAGMA journal_mode = WAL")) (void)stmt->step();

    // 6. The tuning batch; a failure closes the connection (it goes out of scope) and ends the
    // start.
    TRY(exec(conn.get(),
             "PRAGMA foreign_keys = ON;\n"
             "PRAGMA synchronous = NORMAL;\n"
             "PRAGMA temp_store = MEMORY;\n"
             "PRAGMA cache_size = -32000;  -- ~32 MB di page cache\n"
             "PRAGMA mmap_size = 268435456; -- 256 MB memory-mapped I/O\n"
             "PRAGMA busy_timeout = 5000;"));
    return conn;
}

Status register_sql_functions(sqlite3* conn) {
    TRY(register_imp(conn));
    TRY(register_imp_pct(conn));
    TRY(register_sum_aggregates(conn));
    TRY(register_chiave_capitolo(conn));
    TRY(register_collazione_codice(conn));
    return {};
}

bool ensure_prezzario_utente(sqlite3* conn) {
    auto count = Statement::prepare(conn, "SELECT COUNT(*) FROM prezzari WHERE editable=1");
    if (!count) return false;
    auto row = count->step();
    if (!row || !*row || sqlite3_column_int64(count->get(), 0) != 0) return false;
    auto insert =
        Statement::prepare(conn,
                           "INSERT INTO prezzari (id, nome, fonte, valuta, editable, created_at) "
                           "VALUES (?1, 'Prezzario utente', 'utente', 'EUR', 1, "
                           "strftime('%Y-%m-%dT%H:%M:%SZ','now'))");
    if (!insert) return false;
    insert->bind(1, new_uuid_v4());
    return insert->run().has_value();
}

Status prepare_database(sqlite3* conn) {
    TRY(run_schema_script(conn));   // 8
    run_migrations(conn);           // 9
    run_codice_norm_upkeep(conn);   // 10
    run_analisi_fts_upkeep(conn);   // 11
    ensure_prezzario_utente(conn);  // 12
    return {};
}

Result<Connection> open_and_prepare_database(const std::filesystem::path& file) {
    Connection conn = TRY(open_database(file));
    TRY(register_sql_functions(conn.get()));
    TRY(prepare_database(conn.get()));
    return conn;
}

}  // namespace db
