// Opening the archive: the connection's settings and the preparation of the file (the start-up
// steps from opening the connection to the personal price list).
//
// Owns: the order of the start-up steps that are pure database work.
// Guarantees: (1) the returned connection has WAL, foreign keys, the tuning PRAGMAs, the SQL
// functions imp, imp_pct and the compensated sums, every table and migration column, both search
// upkeeps done (or reported) and at least one editable price list (unless inserting it failed);
// (2) only the failures the Part calls fatal are returned (open, PRAGMA batch, function
// registration, schema script); the rest are ignored or reported on standard error;
// (3) nothing here takes the `Db` lock: the connection is not shared yet.
#pragma once

#include <sqlite3.h>

#include <filesystem>

#include "core/app_error.h"
#include "db/sqlite.h"

namespace db {

// Steps 4 to 6: opens (creating when missing) and applies the seven PRAGMAs.
Result<Connection> open_database(const std::filesystem::path& file);

// Step 7: registers imp, imp_pct and the compensated sums on the connection.
Status register_sql_functions(sqlite3* conn);

// Step 12: inserts "Prezzario utente" when no editable price list exists. Its failures are
// ignored, as the Part says; the result tells whether a list was inserted, for tests.
bool ensure_prezzario_utente(sqlite3* conn);

// Steps 8 to 12 on an open connection whose functions are registered.
Status prepare_database(sqlite3* conn);

// Steps 4 to 12 on `file`: the whole database side of a start, as tests use it.
Result<Connection> open_and_prepare_database(const std::filesystem::path& file);

}  // namespace db
