// The quadro economico of a project and its additional sums.
//
// Owns: the JSON forms of `QeSomma` and `QuadroEconomico` and the commands `quadro_economico`,
// `create_qe_somma`, `update_qe_somma` and `delete_qe_somma`.
// Guarantees: (1) every key is written, in a fixed order, with camelCase names; (2) the VAT sums
// answered by `quadro_economico` are those just brought up to date and written back
// (conti/quadro_economico.h); (3) an update never touches a sum's VAT rate or position.
#pragma once

#include <string>

#include "conti/quadro_economico.h"
#include "core/json.h"
#include "db/records_progetti.h"
#include "ipc/command.h"

// Appends the sum's JSON object: id, projectId, descrizione, importo, posizione, ivaPct (null
// when absent).
void append_json(std::string& out, const QeSomma& somma);

// {"lavori","sicurezza","manodopera","baseGara","somme","totaleSomme","totale"}.
void append_json(std::string& out, const QuadroEconomico& qe);

Result<JsonOut> cmd_quadro_economico(CommandContext& ctx);
// The new sum last among the project's sums; a VAT sum's amount is stored as given until the
// next computation. An unknown project: the foreign key's Db error.
Result<JsonOut> cmd_create_qe_somma(CommandContext& ctx);
// Null; an unknown id is NotFound "somma <id>".
Result<JsonOut> cmd_update_qe_somma(CommandContext& ctx);
// Null, whether or not the sum existed.
Result<JsonOut> cmd_delete_qe_somma(CommandContext& ctx);
