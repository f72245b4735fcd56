// The deep copy of a bill of quantities, and the two commands that copy a bill.
//
// Owns: `copy_computo` and the commands `duplicate_computo` and `import_computo_in_project`.
// Guarantees: (1) `copy_computo` takes no lock and opens no transaction: it runs inside the
// caller's transaction, so a failure part-way leaves nothing once the caller rolls back; each
// command runs its whole copy (bill, rows, lines, price-list links) in one transaction under one
// hold of the `Db` lock; (2) a copy has new identifiers for the bill, its rows and their
// measurement lines, keeps every row's and line's position, copies quantities as stored (never
// recomputed) and keeps each row's `tol`, `sic_voce` and `quota_rifiuti` as the row has them.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "core/app_error.h"
#include "db/records_progetti.h"
#include "ipc/command.h"

// Copies the bill `source_id` with its rows and their measurement lines into the project
// `target_project_id`, titled `titolo`, counting in the quadro economico when `nel_qe`. The copy
// comes last in the target's list and keeps the source's `fase`, `a_corpo` and `semplificata`;
// each copied row keeps its own `tol`, `sic_voce` and `quota_rifiuti`.
// Answers the new bill's id. Failures: the Db error (a missing source is "Query returned no
// rows"; callers load the source first); nothing is undone here.
// With `variante` the copy is a perizia di variante of the source: tied to it
// (`computo_variato_id`), each row to the row it was copied from (`origine_id`), so that its
// statements carry the source's on.
Result<std::string> copy_computo(sqlite3* conn, std::string_view source_id,
                                 std::string_view target_project_id, std::string_view titolo,
                                 bool nel_qe, bool variante = false);

// The title of a copy of `titolo` in `project`: "<titolo> (copia)" in the project's documents
// language ("<titolo> (copy)" in English), since the copy is printed in that language. The
// language is read as the documents read it and never fails.
std::string titolo_copia(sqlite3* conn, const Project& project, std::string_view titolo);

// The bill `id` copied last in its own project as `titolo_copia` of its title, keeping `fase`,
// `a_corpo` and `semplificata`, always outside the quadro economico. Answers the new bill; a
// missing source is NotFound "computo <id>". With `variante: true` the copy is a perizia di
// variante of the bill, titled "<titolo> (perizia di variante)"; refused, writing nothing, when
// `projectId` names another project than the bill's ("comp.err.varianteAltroProgetto") or when
// the bill's accounts already went on in a variant ("comp.err.varianteAvviata").
Result<JsonOut> cmd_duplicate_computo(CommandContext& ctx);

// The bill `computoId` of another project copied last into `projectId`, always outside the
// quadro economico. Its title gains " (<source project name>)" when the target already has a bill
// with the same title (one check only); the source project's price lists that the target lacks
// follow the target's own, in the source's order. A bill of the target itself is refused.
Result<JsonOut> cmd_import_computo_in_project(CommandContext& ctx);
