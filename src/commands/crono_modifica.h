// Editing a bill's time schedule: its header and the time data of one row.
//
// Owns: the commands `crono_testata` and `crono_riga`.
// Guarantees: (1) coded values are normalised before they are stored, everything else is stored
// as received and judged only when the schedule is read; (2) a refusal writes nothing; (3) a row
// is written or reset only under its own bill.
#pragma once

#include "ipc/command.h"

// {computoId, consegna, tempoUtileGg, scala} → null.
Result<JsonOut> cmd_crono_testata(CommandContext& ctx);
// {computoId, rigaId, durataGg, inizioTipo, inizioData, verso, genere, scartoGg} → null.
Result<JsonOut> cmd_crono_riga(CommandContext& ctx);
