// Import profiles: named column mappings saved for the next import of the same supplier's list.
//
// Owns: the JSON form of `ImportProfile` and the commands `save_import_profile`,
// `list_import_profiles`, `delete_import_profile`.
// Guarantees: (1) the mapping is a text stored and answered unchanged, never read here; (2)
// names are stored as sent (not trimmed, not unique); (3) the list comes in the byte order of the
// names (upper-case ASCII before lower case).
#pragma once

#include <string>

#include "core/json.h"
#include "db/records_prezzari.h"
#include "ipc/command.h"

// {"id","nome","mapping","createdAt"}; "mapping" is a JSON string holding the stored text.
void append_json(std::string& out, const ImportProfile& p);

Result<JsonOut> cmd_save_import_profile(CommandContext& ctx);
Result<JsonOut> cmd_list_import_profiles(CommandContext& ctx);
// Answers null, also for an id that no profile has.
Result<JsonOut> cmd_delete_import_profile(CommandContext& ctx);
