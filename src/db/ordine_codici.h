// The items of each price list kept in code order by an index: every item carries its code's sort
// key (`chiave_ordine_codice`), so a page of a list in code order reads the first entries of the
// index instead of sorting the whole list.
//
// Owns: the column `voci_prezzo.codice_ord`, its indexes and trigger (`ordine_codici_upkeep`,
// `run_ordine_codici_upkeep`), `riempi_chiavi_codice`, `chiavi_codice_complete`. Guarantees:
// (1) a key is either null or the key of the item's present code: a change of code empties it
// (a plain SQL trigger, so that other programs writing the file need nothing of ours); (2) an item
// without a key but with a code is found through a partial index, so filling and checking cost the
// items to fill, not the list; (3) a list whose keys are not all there is read in code order by
// sorting, as before: the order is the same either way. The caller holds the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string_view>

#include "core/app_error.h"

namespace db {

// The column, its two indexes and the trigger, made when missing; every key emptied when the
// key's rule changed since they were filled.
Status ordine_codici_upkeep(sqlite3* conn);
// As start-up runs it: a failure is written to standard error (lists are then sorted as before).
void run_ordine_codici_upkeep(sqlite3* conn);

// Fills the keys of at most `massimo` items of the list that have a code and no key, and of no
// item more once `tempo` has passed (a few dozen items at least: the items placed stop at their
// time, whatever each costs); answers how many it filled.
Result<std::int64_t> riempi_chiavi_codice(
    sqlite3* conn, std::string_view prezzario_id, std::int64_t massimo,
    std::chrono::steady_clock::duration tempo = std::chrono::steady_clock::duration::max());

// True when every item of the list that has a code has its key.
Result<bool> chiavi_codice_complete(sqlite3* conn, std::string_view prezzario_id);

}  // namespace db
