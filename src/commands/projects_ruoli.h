// The user's professional roles and the project sections they call for.
//
// Owns: the eight role ids, the role-to-sections table, `normalize_ruoli`, `sezioni_per_ruoli`
// and the commands `ruoli_utente`, `imposta_ruoli_utente` and `sezioni_per_ruoli`.
// Guarantees: (1) a normalised role list holds only the eight ids, each at most once, in the
// order of their first occurrence, joined by "," with no blanks; (2) unknown pieces are dropped,
// never an error; (3) the stored list is normalised again whenever it is read, so a value
// written by an older program is answered clean; (4) sections are derived, never stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/command.h"

// Splits at ",", trims Unicode white space from each piece, keeps the pieces that are exactly a
// role id (case matters) and drops repeats. An absent text counts as the empty text.
std::string normalize_ruoli(std::optional<std::string_view> ruoli);

// The section ids of the roles in `ruoli` (normalised first): every section of the first role in
// table order, then the new ones of each following role. No roles give an empty list.
std::vector<std::string_view> sezioni_per_ruoli(std::string_view ruoli);

// The stored list, normalised, as a JSON string ("" when none is stored).
Result<JsonOut> cmd_ruoli_utente(CommandContext& ctx);
// Normalises `ruoli` and stores it (the empty text too); answers null.
Result<JsonOut> cmd_imposta_ruoli_utente(CommandContext& ctx);
// The sections of `ruoli` as a JSON array; touches no database.
Result<JsonOut> cmd_sezioni_per_ruoli(CommandContext& ctx);
