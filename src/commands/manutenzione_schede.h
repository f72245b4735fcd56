// The maintenance plan's sheets and its introduction.
//
// Owns: `SchedaManutenzioneInput`, the JSON form of `SchedaManutenzione` and the commands
// `list_schede_manutenzione`, `create_scheda_manutenzione`, `update_scheda_manutenzione`,
// `delete_scheda_manutenzione`, `get_piano_manutenzione_premessa` and
// `set_piano_manutenzione_premessa`.
// Guarantees: (1) texts are stored exactly as received; (2) a new sheet comes last: its position
// is one more than the largest of the project's sheets (0 for the first), taken and used under
// one hold of the `Db` lock, and never renumbered; (3) an update rewrites all eight texts, so a
// key left out of the input empties its column; (4) a project that does not exist is refused by
// the foreign key (the Db error) on creation and on saving the introduction, and nothing is
// written.
#pragma once

#include <string>

#include "core/json.h"
#include "db/manutenzione.h"
#include "db/records_vari.h"
#include "ipc/command.h"

// The argument `input` of `update_scheda_manutenzione`: `elemento` is required, the other texts
// are "" when absent; null is refused for every one of them.
using SchedaManutenzioneInput = SchedaManutenzioneTesti;

Result<SchedaManutenzioneInput> decode_scheda_manutenzione_input(const Json& object);

// {"id","projectId","elemento","descrizione","modalitaUso","anomalie","controlli",
// "freqControlli","interventi","freqInterventi","posizione"}.
void append_json(std::string& out, const SchedaManutenzione& scheda);

// The sheets of `projectId` by position; [] for a project without sheets or unknown.
Result<JsonOut> cmd_list_schede_manutenzione(CommandContext& ctx);
// A new sheet named `elemento`, read back.
Result<JsonOut> cmd_create_scheda_manutenzione(CommandContext& ctx);
// Rewrites the sheet `id` from `input`; an unknown id is NotFound "scheda manutenzione <id>".
Result<JsonOut> cmd_update_scheda_manutenzione(CommandContext& ctx);
// Answers null whether or not a row had the id.
Result<JsonOut> cmd_delete_scheda_manutenzione(CommandContext& ctx);
// The stored introduction of `projectId`, "" when none.
Result<JsonOut> cmd_get_piano_manutenzione_premessa(CommandContext& ctx);
// Creates or replaces the introduction of `projectId` with `premessa`.
Result<JsonOut> cmd_set_piano_manutenzione_premessa(CommandContext& ctx);
