// Subcontracts: the records, the bill rows entrusted to each with their percentage, and the
// summary beside each one.
//
// Owns: `SubappaltoInput` and its decoder, the JSON forms of `Subappalto` and `QuadroSubappalto`,
// and the commands `list_subappalti`, `create_subappalto`, `update_subappalto`,
// `delete_subappalto`, `set_voce_subappalto`, `voci_di_subappalto` and `quadro_subappalti`.
// Guarantees: (1) a quota written here lies in 0..100, one row per subcontract and bill row, and
// only on a row of a bill of the subcontract's own project; (2) an `input` that is not a whole
// `SubappaltoInput` is refused naming `input` and the command, before anything is written;
// (3) the UPDATE and the INSERT of a quota are one transaction; (4) a subcontract, row or project
// that does not exist is refused by the foreign keys (the Db error).
#pragma once

#include <optional>
#include <string>

#include "conti/quadro_subappalti.h"
#include "core/json.h"
#include "db/records_vari.h"
#include "ipc/command.h"

// The argument `input` of `update_subappalto`: an object with these camelCase keys, or an array
// of exactly nine elements in this order. Only the two dates may be absent (or null).
struct SubappaltoInput {
    std::string subappaltatore;
    bool piccola_impresa = false;
    bool inadempimento = false;
    bool su_richiesta = false;
    std::string contratto_estremi;
    std::optional<std::string> data_trasmissione;
    std::optional<std::string> data_inizio;
    std::string autorizzazione;
    std::string note;
};

// The reader's cause on failure ("missing field `note`", "invalid length 8, expected ...").
Result<SubappaltoInput> decode_subappalto_input(const Json& value);

// {"id","projectId","subappaltatore","piccolaImpresa","inadempimento","suRichiesta",
//  "contrattoEstremi","dataTrasmissione","dataInizio","autorizzazione","note","posizione"}.
void append_json(std::string& out, const Subappalto& subappalto);
// {"id","subappaltatore","voci","affidato","sicurezza","manodopera","senzaRibasso","diretto",
//  "preavviso","preavvisoCorto"}.
void append_json(std::string& out, const QuadroSubappalto& quadro);

Result<JsonOut> cmd_list_subappalti(CommandContext& ctx);
Result<JsonOut> cmd_create_subappalto(CommandContext& ctx);
// An unknown id: NotFound "subappalto <id>".
Result<JsonOut> cmd_update_subappalto(CommandContext& ctx);
Result<JsonOut> cmd_delete_subappalto(CommandContext& ctx);
// A number stores the quota clamped to 0..100 (0 included); null or no `quotaPct` removes it.
Result<JsonOut> cmd_set_voce_subappalto(CommandContext& ctx);
// [[rigaId, quota], ...] in the database's order.
Result<JsonOut> cmd_voci_di_subappalto(CommandContext& ctx);
Result<JsonOut> cmd_quadro_subappalti(CommandContext& ctx);
