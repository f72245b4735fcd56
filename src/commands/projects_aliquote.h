// The VAT rates of a project and the taxable amount of the works at each.
//
// Owns: the command `aliquote_del_progetto` (over `load_imponibili_contratto`, also the base of
// the quadro economico's VAT sums: the works net of the tender discount once there is one).
// Guarantees: (1) only the bills with `nel_qe` = 1 count; a row's rate is its own `iva`, else the
// project's `iva_default`; (2) rates are grouped by exact equality of the stored numbers and come
// in ascending order; a rate whose taxable amount is 0 is left out; (3) an unknown project, or
// one with no bill in the quadro economico, gives an empty list, never an error; a database
// failure is the Db error.
#pragma once

#include "ipc/command.h"

// [[rate, amount], ...] for `projectId`; a number that is not finite is written as null.
Result<JsonOut> cmd_aliquote_del_progetto(CommandContext& ctx);
