// Search tables that are replaced, dropped in steps beside the commands rather than at once.
//
// Owns: the tables named "pvia_" and a number (with their shadow tables), `metti_da_parte`,
// `passo_tabelle_da_togliere`.
// Guarantees: (1) a table set aside is out of every search's way at once: it takes a name no
// search reads, and its triggers and its index of code lengths are gone with the rename, so no
// change of an item reaches it; (2) it is emptied in steps, each bounded by its time, and dropped
// once empty: a list's table of hundreds of thousands of items dropped in one piece frees its
// every page in one hold of the database (a tenth of a second and more), while every command
// waits; (3) a table left half emptied (the program stopped) is emptied and dropped by the next
// steps, whichever run they belong to. The caller holds the `Db` lock; both run inside the
// caller's transaction when there is one.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <string>

#include "core/app_error.h"

namespace db {

// Sets `table` aside: its triggers named "TABLE_ai", "TABLE_ad", "TABLE_au" and its index
// "TABLE_lung" dropped (also when the table is gone), the table, when there, renamed to "pvia_"
// and a number of its own. `table` is a name the program made (checked by its maker).
Status metti_da_parte(sqlite3* conn, const std::string& table);

// One step, in a transaction of its own: rows of the tables set aside deleted until `tempo` has
// passed (a batch at least), and a table whose rows are all gone dropped. True when no table set
// aside is left.
Result<bool> passo_tabelle_da_togliere(sqlite3* conn, std::chrono::steady_clock::duration tempo);

}  // namespace db
