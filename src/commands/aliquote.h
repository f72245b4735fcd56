// The VAT rates of a project and the taxable amount of the works at each.
//
// Owns: `sum_importi_per_aliquota` (also the base of the quadro economico's VAT sums) and the
// command `aliquote_del_progetto`.
// Guarantees: (1) only the bills with `nel_qe` = 1 count; a row's rate is its own `iva`, else the
// project's `iva_default`; (2) rates are grouped by exact equality of the stored numbers and come
// in ascending order; a rate whose taxable amount is 0 is left out; (3) an unknown project, or
// one with no bill in the quadro economico, gives an empty list, never an error; a database
// failure is the Db error.
#pragma once

#include <sqlite3.h>

#include <string_view>
#include <utility>
#include <vector>

#include "ipc/dispatch.h"

// A rate in percent and the taxable amount at that rate in euro.
using ImponibileAliquota = std::pair<double, double>;

// The per-rate list of `project_id`: each rate as stored and the sum of the rows' amounts
// (`imp`, each rounded to cents) rounded to cents. The caller holds the `Db` lock; needs `imp`.
Result<std::vector<ImponibileAliquota>> sum_importi_per_aliquota(sqlite3* conn,
                                                                 std::string_view project_id);

// [[rate, amount], ...] for `projectId`; a number that is not finite is written as null.
Result<JsonOut> cmd_aliquote_del_progetto(CommandContext& ctx);
