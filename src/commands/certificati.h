// The closing certificates of a project: completion, regular execution and the three statements
// of consistency, with the delay penalty the panel shows.
//
// Owns: the commands `list_certificati`, `create_certificato`, `update_certificato`,
// `delete_certificato` and `penale_certificato`, the JSON of `Certificato` and `CalcoloPenale`,
// and the reader of the input record.
// Guarantees: (1) values are stored exactly as given: no rounding, no check of the kind, the
// dates or the signs; (2) a refused argument writes nothing; (3) an unknown id is no error for
// update and delete (they answer null), and the Db error "Query returned no rows" for the
// penalty; (4) a database failure is the Db error.
#pragma once

#include <string>

#include "conti/certificati.h"
#include "db/records_contabilita.h"
#include "ipc/command.h"

// Reads the input record (the 17 fields `update_certificato` writes, all but the two ids, which
// stay empty) in field order; the first missing or ill-typed field is the cause.
Result<Certificato> decode_certificato_input(const Json& o);

void append_json(std::string& out, const Certificato& c);
void append_json(std::string& out, const CalcoloPenale& p);

// {projectId} → [Certificato] by kind, then creation order.
Result<JsonOut> cmd_list_certificati(CommandContext& ctx);
// {projectId, tipo} → the new Certificato, its works amount that of the project's latest SAL.
Result<JsonOut> cmd_create_certificato(CommandContext& ctx);
// {id, input} → null.
Result<JsonOut> cmd_update_certificato(CommandContext& ctx);
// {id} → null.
Result<JsonOut> cmd_delete_certificato(CommandContext& ctx);
// {id} → CalcoloPenale, or null when the certificate is not late.
Result<JsonOut> cmd_penale_certificato(CommandContext& ctx);
