// The index-upkeep work that runs once after start-up, off the main thread.
//
// Owns: `run_index_upkeep` (the listing of the price lists, the per-list step, the removal of
// the single item index of earlier versions).
// Guarantees: (1) the `Db` lock is held once to list the price lists, once per price list, once
// per batch of a search table, a table of code pieces or of words built in batches (a read-only
// list's are made apart, holding nothing, and only copied in in batches), per step of merging
// their segments, and per batch of items placed in code order (each bounded by its time, for a
// few milliseconds, never meant to pass 50 ms), once for the removal, and once per step of
// emptying the tables set aside (the ones replaced, dropped in steps: `db/tabelle_da_togliere.h`),
// so commands interleave with the work (a batch of items placed in code order is sized so that its
// commit, which writes a page or more for each item, fits in its time too); (2) nothing it meets
// reaches the user: failures are written to standard error or dropped; (3) while it runs, the
// fronts give no memory back (`Db::lavori_a_lotti`): it empties the page cache and gives the heap's
// free memory back itself, once, at its end.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

struct Db;

namespace db {

// The per-list step, run under the `Db` lock for one price list: a list deleted since the ids
// were read is skipped; otherwise, when its search table does not exist or was made without the
// one-character prefix index, both its tables are built; when only its table of code pieces is
// missing or was made by an earlier version, its build in batches is started. Answers true when
// batches of that build remain (also one left unfinished by an earlier run). A failed build is
// written to standard error as "indice non costruito per ID: ERROR". A failed test (an id that
// cannot name a table, a database error) skips the list silently.
bool upkeep_price_list_index(sqlite3* conn, const std::string& prezzario_id);

// One batch of that build under the `Db` lock: at most `voci` items, and none more once a few
// milliseconds have passed, whatever the items cost. Answers true when the build is over (a
// failure is written to standard error and ends it: the searches keep reading the items).
bool upkeep_batch(sqlite3* conn, const std::string& prezzario_id, std::int64_t voci);

// Removes the obsolete single item index (`voci_fts` and its triggers, each when present: the
// triggers also without their table), writing the outcome to standard error; nothing happens when
// none is there or the test fails. The table is set aside, its rows left to the steps that drop
// the tables set aside.
void remove_obsolete_item_index(sqlite3* conn);

// The whole thread body: list the price lists (a failure ends it silently, before the removal),
// every list's items placed in code order, then the removal, then the per-list step for each;
// the tables set aside dropped in steps before the lists' steps and after each.
void run_index_upkeep(Db& db);

}  // namespace db
