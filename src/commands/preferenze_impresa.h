// The contractor's letterhead in Preferences.
//
// Owns: the JSON form of `ImpresaProfilo` (`write_impresa_profilo`, also its stored form) and
// the commands `get_impresa` and `set_impresa`.
// Guarantees: (1) the written form is always the compact object with all eight keys, in the
// order of the struct, every value a string, texts as they are; (2) `get_impresa` always
// answers all eight keys, the empty profile when none was saved or the stored text is
// unreadable (which stays as it is); (3) `set_impresa` replaces the whole profile: a key missing
// from `profilo` clears that field, a key that is not one of the eight is not stored, and a value
// that is not a string refuses the call before anything is written.
#pragma once

#include <string>

#include "db/impresa_profilo.h"
#include "ipc/command.h"

// The argument `profilo`: each of the eight keys absent ("") or a string; null is refused.
Result<ImpresaProfilo> decode_impresa_profilo_arg(const Json& object);

// The profile as {"ragioneSociale":"…",…,"logo":"…"} with no blanks: the reply of `get_impresa`
// and the text `set_impresa` stores.
std::string write_impresa_profilo(const ImpresaProfilo& profilo);

Result<JsonOut> cmd_get_impresa(CommandContext& ctx);
Result<JsonOut> cmd_set_impresa(CommandContext& ctx);
