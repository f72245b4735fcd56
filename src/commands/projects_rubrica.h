// The address book: named sets of the parties that head a project's documents.
//
// Owns: `RubricaInput`, the JSON form of `RubricaAnagrafica` and the commands `list_rubrica`,
// `create_rubrica` and `delete_rubrica`.
// Guarantees: (1) entries belong to no project: nothing here reads or writes `projects`;
// (2) values are stored as received (no trimming, no uniqueness of labels); (3) the list comes
// in the byte order of the labels (SQLite's default collation), so upper-case ASCII comes before
// lower case and accented letters after every ASCII letter; (4) `create_rubrica` inserts and
// reads back under one hold of the `Db` lock.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "db/records_progetti.h"
#include "ipc/command.h"

// The argument `input` of `create_rubrica`; a missing or null optional text is absent.
struct RubricaInput {
    std::string label;
    std::optional<std::string> client;
    std::optional<std::string> ente;
    std::optional<std::string> rup;
    std::optional<std::string> tecnico;
};

Result<RubricaInput> decode_rubrica_input(const Json& object);

// {"id","label","client","ente","rup","tecnico","createdAt"}.
void append_json(std::string& out, const RubricaAnagrafica& entry);

Result<JsonOut> cmd_list_rubrica(CommandContext& ctx);
Result<JsonOut> cmd_create_rubrica(CommandContext& ctx);
// Answers null whether or not a row had the id.
Result<JsonOut> cmd_delete_rubrica(CommandContext& ctx);
