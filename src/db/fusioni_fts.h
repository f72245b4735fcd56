// The merging of an FTS5 table's segments, taken out of the commits of a table built in batches.
//
// FTS5 writes what a transaction put into a table as a new segment at its commit, and merges
// segments inside that same commit: a little after every write (a quantum of merge work each
// time a quantum of pages has been written, over every level of the table at once) and the whole
// level at once when a level holds too many segments. For a table filled in short batches beside
// the user's commands, one commit in a few dozen then merges hundreds of pages, holding the
// database for as long as several batches together. Such a table has its automatic merging off
// while it is built, and its segments are merged in steps of their own, each bounded by time;
// once the build is over and nothing is left to merge, the table takes SQLite's default back.
//
// Owns: `sospendi_fusioni`, `fusioni_sospese`, `passo_fusioni`.
// Guarantees: (1) `table` names an FTS5 table whose name was accepted by the callers' naming
// rule (it reaches SQL text); every value is bound; (2) the setting lives in the table itself, so
// a build stopped by the end of the program keeps merging in steps at the next start; (3) the
// caller holds the `Db` lock and passes its connection.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <string_view>

#include "core/app_error.h"

namespace db {

// Turns the table's automatic merging off, inside the caller's transaction when there is one.
Status sospendi_fusioni(sqlite3* conn, std::string_view table);

// True when the table exists and its automatic merging is off.
Result<bool> fusioni_sospese(sqlite3* conn, std::string_view table);

// One step of merging, in a transaction of its own: merge work in small quanta until `tempo` has
// passed (one quantum at least) or nothing is left to merge. When nothing is left and the table
// is `completa` (no batch of its build remains), its automatic merging is turned back on in the
// same transaction. Answers true when the table's automatic merging is on (at once for a table
// that does not exist or was never suspended).
Result<bool> passo_fusioni(sqlite3* conn, std::string_view table, bool completa,
                           std::chrono::steady_clock::duration tempo);

}  // namespace db
