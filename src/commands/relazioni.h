// Technical reports of a project: the list and the creation.
//
// Owns: the JSON form of `Relazione` and the commands `list_relazioni` and `create_relazione`.
// Guarantees: (1) a new report starts with an empty body and comes last: its position is one
// more than the largest of the project's reports, 0 for the first, taken and used under one hold
// of the `Db` lock, so two reports never share a position through this command; (2) a project
// that does not exist is refused by the foreign key (the Db error), and nothing is written.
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
