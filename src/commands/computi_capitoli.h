// Order of the rows of a bill, its chapters, and row deletion.
//
// Owns: the commands `delete_riga`, `move_riga` and `move_capitolo`.
// Guarantees: (1) a row's chapter is its `chiave_capitolo` (db/capitolo.h) for both moves, so
// "A", "A " and "A\t" are one chapter; (2) `move_riga` swaps the positions of the row and its
// nearest row of the same chapter in one statement and moves nothing else; (3) `move_capitolo`
// renumbers the whole bill 0, 1, 2 … chapter by chapter in one transaction, or changes nothing
// at all (unknown bill or chapter, edge move), keeping any gaps; (4) deleting a row leaves the
// other positions as they are; (5) the schedule rows linked to a deleted row take over its start
// in the same transaction (crono/legami.h).
#pragma once

#include "core/json.h"
#include "ipc/command.h"

// Null, whether or not the row existed; its measurement lines and its time data go with it. A row
// on which a statement has accounted a quantity stays ("comp.err.rigaContabilizzata", naming
// the latest such statement).
Result<JsonOut> cmd_delete_riga(CommandContext& ctx);
// Null; an unknown row is NotFound "riga <id>". The first row of its chapter upwards, or the last
// downwards, stays where it is.
Result<JsonOut> cmd_move_riga(CommandContext& ctx);
// Null; swaps the chapter's block with the previous (`up`) or next one.
Result<JsonOut> cmd_move_capitolo(CommandContext& ctx);
