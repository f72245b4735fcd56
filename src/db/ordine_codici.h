// The items of each price list kept in code order by an index: every item carries its code's sort
// key (`chiave_ordine_codice`), so a page of a list in code order reads the first entries of the
// index instead of sorting the whole list.
//
// Owns: the column `voci_prezzo.codice_ord`, its indexes and trigger (`ordine_codici_upkeep`,
// `run_ordine_codici_upkeep`), `riempi_chiavi_codice`, `chiavi_codice_complete`, the table
// `voci_ordine_prime` with its triggers, `poni_prime_voci` and `prime_voci_poste`. Guarantees:
// (1) a key is either null or the key of the item's present code: a change of code empties it
// (a plain SQL trigger, so that other programs writing the file need nothing of ours); (2) an item
// without a key but with a code is found through a partial index, so filling and checking cost the
// items to fill, not the list, and the index of places holds the placed items only, so that a file
// made before it gets it at once and fills it as its items are placed; (3) a list whose keys are
// not all there is read in code order by sorting, as before: the order is the same either way; (4)
// a list's bound in `voci_ordine_prime` stands only while every item of the list with a code whose
// key is below it has its key: the first items are placed before the bound is written, in the same
// transaction, and plain SQL triggers drop the bound when an item of the list gets a code without a
// key (added, its code or its list changed, its key emptied), so the first pages of a list still
// being placed come from the index, in the true code order. The caller holds the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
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

// For every list with items not yet placed and no bound: its first `prime` items with a code, in
// code order, placed, and the key of the last of them written as the list's bound, in one
// transaction per list (a list whose coded items are fewer than `prime` gets every one placed and
// no bound). As start-up runs it on an older file, before any page asks: the cost is one sort of
// the list's codes, bounded to `prime`, per such list. A failure is written to standard error and
// leaves the list as it was (its pages are then sorted whole until it is placed).
inline constexpr std::int64_t kPrimeVoci = 1024;
void poni_prime_voci(sqlite3* conn, std::int64_t prime = kPrimeVoci);

// The list's bound, when it stands: every item of the list with a code whose key is below it has
// its key. None when there is none.
Result<std::optional<std::string>> prime_voci_poste(sqlite3* conn, std::string_view prezzario_id);

}  // namespace db
