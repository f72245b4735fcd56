// Where a bill row goes when it joins a chapter.
//
// Owns: `posto_per_nuova_riga` and `porta_nel_capitolo`.
// Guarantees: (1) a row that joins a chapter (the key of db/capitolo.h, so NULL and blank are
// the no-chapter key) stands right after the last of the other rows of the bill with that key,
// and every row behind that point moves down by one, so the chapter stays one block and the
// printed bill lists the rows as the editor shows them; (2) when no other row has the key, a new
// row goes last and an existing row keeps its place; (3) nothing here takes the `Db` lock or opens
// a transaction: the caller holds both, so the room made and the row placed in it are one change.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

#include "core/app_error.h"

// The position a new row of bill `computo_id` in chapter key `chiave` takes, after making room
// for it; the bill's next free position when no row has that key (nothing moves then).
Result<std::int64_t> posto_per_nuova_riga(sqlite3* conn, std::string_view computo_id,
                                          std::string_view chiave);

// Moves the existing row `id` of bill `computo_id` right after the last other row with chapter
// key `chiave`, making room there; leaves every row alone when no other row has that key.
Status porta_nel_capitolo(sqlite3* conn, std::string_view id, std::string_view computo_id,
                          std::string_view chiave);
