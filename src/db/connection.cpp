#include "db/connection.h"

#include "db/capitolo.h"
#include "db/migrations.h"
#include "db/ordering.h"
#include "db/ordine_codici.h"
#include "db/rango_parola.h"
#include "db/schema.h"
#include "db/sql_functions.h"
#include "db/sum_aggregates.h"
#include "db/uuid.h"

namespace db {
namespace {

// SQLite hands over byte counts and texts with no promised terminating zero, so each view is built
// from pointer and length.
int collazione_codice(void* /*unused*/, int na, const void* a, int nb, const void* b) {
    return compare_codici(
        std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

// chiave_ordine_codice(codice): the code's sort key as a blob; null for a null code.
void sql_chiave_ordine_codice(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The value is not null here, so a null text means that SQLite had no memory for the
    // conversion.
    if (text == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    // The byte count is asked after the text, so it measures the UTF-8 form just made, whatever
    // the value's stored type or encoding.
    const std::string key = chiave_ordine_codice(
        std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; key is destroyed right
    // after.
    sqlite3_result_blob64(ctx, key.data(), key.size(), SQLITE_TRANSIENT);
}

Status register_chiave_ordine_codice(sqlite3* conn) {
    // The deterministic flag tells SQLite that equal codes give equal keys, which it requires of a
    // function used in an index.
    const int rc = sqlite3_create_function_v2(conn, "chiave_ordine_codice", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              sql_chiave_ordine_codice, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return {};
    return fail(last_error(conn));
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
    TRY(register_imp_sal(conn));
    TRY(register_quantita_libretto(conn));
    TRY(register_somma_quantita(conn));
    TRY(register_sum_aggregates(conn));
    TRY(register_chiave_capitolo(conn));
    TRY(register_collazione_codice(conn));
    TRY(register_chiave_ordine_codice(conn));
    TRY(register_rango_parola(conn));
    return {};
}

bool ensure_prezzario_utente(sqlite3* conn) {
    auto count = Statement::prepare(conn, "SELECT COUNT(*) FROM prezzari WHERE editable=1");
    if (!count) return false;
    auto row = count->step();
    // A failed count stops here, like a count above zero: with one editable list the count is 1
    // and nothing is inserted, with none it is 0 and the insert follows.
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
    TRY(run_schema_script(conn));  // 8
    run_migrations(conn);          // 9
    run_codice_norm_upkeep(conn);  // 10
    run_ordine_codici_upkeep(conn);
    run_analisi_fts_upkeep(conn);   // 11
    ensure_prezzario_utente(conn);  // 12
    return {};
}

Result<Connection> open_and_prepare_database(const std::filesystem::path& file) {
    // A failed step returns early and conn, which owns the handle, closes it on the way out, so
    // the caller receives a connection that passed all three steps or an error.
    Connection conn = TRY(open_database(file));
    TRY(register_sql_functions(conn.get()));
    TRY(prepare_database(conn.get()));
    return conn;
}

}  // namespace db
