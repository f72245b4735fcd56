// The deep copy of a bill of quantities, and a bill row's quantity from its measurement lines.
//
// Owns: `copy_computo`, `calc_quantita_misura` and `recalc_qty_riga`.
// Guarantees: (1) nothing here takes the `Db` lock or opens a transaction: `copy_computo` runs
// inside the caller's transaction, so a failure part-way leaves nothing once the caller rolls
// back; (2) a copy has new identifiers for the bill, its rows and their measurement lines, keeps
// every row's and line's position, copies quantities as stored (never recomputed) and leaves
// `sic_voce` and `quota_rifiuti` empty; (3) a row's recomputed quantity is the unrounded sum of
// its lines' quantities in double precision.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "db/records_progetti.h"
#include "ipc/app_error.h"

// Copies the bill `source_id` with its rows and their measurement lines into the project
// `target_project_id`, titled `titolo`, counting in the quadro economico when `nel_qe`. The copy
// comes last in the target's list and keeps the source's `fase`, `a_corpo` and `semplificata`;
// each copied row takes the current `tol` of its linked price-list item (none without one).
// Answers the new bill's id. Failures: the Db error (a missing source is "Query returned no
// rows"; callers load the source first); nothing is undone here.
Result<std::string> copy_computo(sqlite3* conn, std::string_view source_id,
                                 std::string_view target_project_id, std::string_view titolo,
                                 bool nel_qe);

// The quantity of one measurement line: 0 when all four factors are empty; otherwise
// ((parti × lung) × larg) × hpeso with each empty factor counting as 1, negated when `negativo`.
double calc_quantita_misura(const Misura& misura);

// Stores as the quantity of the bill row `riga_id` the sum of its lines' quantities (0 without
// lines) and answers it. Failure: the Db error; the row keeps its quantity.
Result<double> recalc_qty_riga(sqlite3* conn, std::string_view riga_id);
