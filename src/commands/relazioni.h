// Technical reports of a project: the list, the creation, the rewriting and the deletion.
//
// Owns: the JSON form of `Relazione` and the commands `list_relazioni`, `create_relazione`,
// `update_relazione` and `delete_relazione`.
// Guarantees: (1) a new report starts with an empty body and comes last: its position is one
// more than the largest of the project's reports, 0 for the first, taken and used under one hold
// of the `Db` lock, so two reports never share a position through this command; (2) a project
// that does not exist is refused by the foreign key (the Db error), and nothing is written;
// (3) positions are never rewritten: a deletion leaves a gap.
#pragma once

#include <string>

#include "db/records_vari.h"
#include "ipc/command.h"

// Appends the report's JSON object: id, projectId, titolo, corpo, posizione.
void append_json(std::string& out, const Relazione& relazione);

// The reports of `projectId` by position; [] for a project without reports or unknown.
Result<JsonOut> cmd_list_relazioni(CommandContext& ctx);
// A new report titled `titolo`, read back.
Result<JsonOut> cmd_create_relazione(CommandContext& ctx);
// Replaces the title and the body of the report `id` whole, as given; an unknown id is
// NotFound "relazione <id>" and nothing is written.
Result<JsonOut> cmd_update_relazione(CommandContext& ctx);
// Answers null whether or not a row had the id; the pictures its body shows stay stored.
Result<JsonOut> cmd_delete_relazione(CommandContext& ctx);
