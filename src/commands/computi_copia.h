// The deep copy of a bill of quantities.
//
// Owns: `copy_computo`.
// Guarantees: (1) nothing here takes the `Db` lock or opens a transaction: `copy_computo` runs
// inside the caller's transaction, so a failure part-way leaves nothing once the caller rolls
// back; (2) a copy has new identifiers for the bill, its rows and their measurement lines, keeps
// every row's and line's position, copies quantities as stored (never recomputed) and leaves
// `sic_voce` and `quota_rifiuti` empty.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "core/app_error.h"
#include "db/records_progetti.h"

// Copies the bill `source_id` with its rows and their measurement lines into the project
// `target_project_id`, titled `titolo`, counting in the quadro economico when `nel_qe`. The copy
// comes last in the target's list and keeps the source's `fase`, `a_corpo` and `semplificata`;
// each copied row takes the current `tol` of its linked price-list item (none without one).
// Answers the new bill's id. Failures: the Db error (a missing source is "Query returned no
// rows"; callers load the source first); nothing is undone here.
Result<std::string> copy_computo(sqlite3* conn, std::string_view source_id,
                                 std::string_view target_project_id, std::string_view titolo,
                                 bool nel_qe);
