// The contractor's letterhead in Preferences.
//
// Owns: the JSON form of `ImpresaProfilo` and the commands `get_impresa` and `set_impresa`.
// Guarantees: (1) `get_impresa` always answers all eight keys, the empty profile when none was
// saved or the stored text is unreadable (which stays as it is); (2) `set_impresa` replaces the
// whole profile: a key missing from `profilo` clears that field, a key that is not one of the
// eight is not stored, and a value that is not a string refuses the call before anything is
// written.
#pragma once

#include <string>

#include "db/impresa_profilo.h"
#include "ipc/command.h"

// The argument `profilo`: each of the eight keys absent ("") or a string; null is refused.
Result<ImpresaProfilo> decode_impresa_profilo_arg(const Json& object);

Result<JsonOut> cmd_get_impresa(CommandContext& ctx);
Result<JsonOut> cmd_set_impresa(CommandContext& ctx);
