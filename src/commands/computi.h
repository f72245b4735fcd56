// Bills of quantities of a project: their JSON form and the commands on a bill as a whole.
//
// Owns: `ComputoInput`, the JSON form of `Computo` and the commands `list_computi`,
// `create_computo`, `update_computo`, `delete_computo` and the three flag setters
// `set_computo_nel_qe`, `set_computo_a_corpo`, `set_computo_semplificata`.
// Guarantees: (1) a new bill comes last in its project's list: its position is one more than the
// largest, 0 for the first, taken and used under one hold of the `Db` lock; (2) its flags take
// the column defaults (in the quadro economico, not lump-sum, not simplified); (3) a project that
// does not exist is refused by the foreign key (the Db error), and nothing is written; (4) a
// bill's position never changes after its creation; (5) deleting a bill removes through the
// foreign keys what hangs from it (rows, lines, progress statements, schedule, invoices).
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "db/records_progetti.h"
#include "ipc/command.h"

// The argument `input` of the bill commands: the title as given, an optional label.
struct ComputoInput {
    std::string titolo;
    std::optional<std::string> fase;
    // Whether the bill is one of the contract's; none leaves it as it is.
    std::optional<bool> contratto;
};

Result<ComputoInput> decode_computo_input(const Json& object);

// {"id","projectId","titolo","fase","posizione","nelQe","aCorpo","semplificata","varianteDi",
// "contratto"}.
void append_json(std::string& out, const Computo& computo);

// The bills of `projectId` by position, then title (byte order); [] for an unknown project.
Result<JsonOut> cmd_list_computi(CommandContext& ctx);
Result<JsonOut> cmd_create_computo(CommandContext& ctx);
// The title and label from `input` (an absent `fase` clears it); position and flags stay.
// Answers the bill read back; an unknown id is NotFound "computo <id>".
Result<JsonOut> cmd_update_computo(CommandContext& ctx);
// Null, whether or not the bill existed.
Result<JsonOut> cmd_delete_computo(CommandContext& ctx);
// Set one flag from a JSON boolean; null, whether or not the bill existed.
Result<JsonOut> cmd_set_computo_nel_qe(CommandContext& ctx);
Result<JsonOut> cmd_set_computo_a_corpo(CommandContext& ctx);
Result<JsonOut> cmd_set_computo_semplificata(CommandContext& ctx);
