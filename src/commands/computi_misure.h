// Measurement lines of a bill row (the measurements book) and the row quantity they make.
//
// Owns: the JSON form of `Misura`, `MisuraInput` and the commands `list_misure`,
// `create_misura`, `update_misura` and `delete_misura`.
// Guarantees: (1) after every change to a row's lines its `qty` is their unrounded sum, and the
// command answers that sum as a bare JSON number; (2) the line change and the new quantity are
// one transaction: a failure leaves the lines and the quantity as they were; (3) a line, or a
// row sum, whose quantity is not finite is refused and nothing is stored; (4) a line keeps its
// row and position for life.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "db/records_progetti.h"
#include "ipc/command.h"

// {"id","rigaId","descrizione","parti","lung","larg","hpeso","negativo","posizione"}.
void append_json(std::string& out, const Misura& misura);

// The argument `input` of `create_misura` and `update_misura`: every key may be absent, and an
// absent or null text or number is empty; an absent `negativo` is false.
struct MisuraInput {
    std::optional<std::string> descrizione;
    std::optional<double> parti, lung, larg, hpeso;
    bool negativo = false;
};

Result<MisuraInput> decode_misura_input(const Json& object);

// The lines of `rigaId` by position; [] for a row without lines or an unknown row.
Result<JsonOut> cmd_list_misure(CommandContext& ctx);
// A new line last in the row (one more than the largest position); answers the row's new
// quantity. An unknown row is the foreign key's Db error.
Result<JsonOut> cmd_create_misura(CommandContext& ctx);
// The text, factors and sign of line `id`; answers its row's new quantity. NotFound
// "misura <id>" for an unknown line.
Result<JsonOut> cmd_update_misura(CommandContext& ctx);
// Deletes line `id`; answers its row's new quantity (0 after the last line). NotFound
// "misura <id>" for an unknown line.
Result<JsonOut> cmd_delete_misura(CommandContext& ctx);
