// Proposing a bill's durations inside its contract time, and assigning durations to chosen rows.
//
// Owns: the commands `crono_proponi` and `crono_ripartisci`.
// Guarantees: (1) the `Db` lock is held from the first read to the last write; (2) the time data
// are written all or nothing; (3) a refusal writes nothing.
#pragma once

#include "ipc/command.h"

// {computoId} → null: every row of the bill gets a duration and a start inside the contract time.
Result<JsonOut> cmd_crono_proponi(CommandContext& ctx);
// {computoId, righe, giorni, criterio, euroAlGiorno} → null: durations for the rows chosen.
Result<JsonOut> cmd_crono_ripartisci(CommandContext& ctx);
