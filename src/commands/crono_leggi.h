// Reading a bill's time schedule for the schedule view.
//
// Owns: the command `crono_leggi` and its reply.
// Guarantees: (1) the load and the reads of the stored time data run under one hold of the `Db`
// lock, so the reply shows one state of the database; (2) counts, cents, days and years are JSON
// integers, amounts JSON numbers; (3) a failure is one error, never a partial reply.
#pragma once

#include "ipc/command.h"

// {computoId} → the whole schedule: header, display lines with their stored time data, periods,
// spread amounts, suspensions and the warnings on them.
Result<JsonOut> cmd_crono_leggi(CommandContext& ctx);
