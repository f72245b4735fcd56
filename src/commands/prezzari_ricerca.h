// Price-list search: the item search and the search tables' status and rebuild.
//
// Owns: the JSON form of `StatoIndici` and the commands `search_voci`, `indici_prezzari_stato`,
// `indici_prezzari_ricostruisci`.
// Guarantees: (1) a search resolves its lists and runs under one hold of the `Db` lock;
// (2) the rebuild holds the lock from its first statement to the status it answers, so no
// command sees a list half rebuilt.
#pragma once

#include <string>

#include "core/json.h"
#include "db/indice_prezzario.h"
#include "ipc/command.h"

// {"prezzari": N, "conIndice": M}.
void append_json(std::string& out, const StatoIndici& stato);

// The items found for "query" in "prezzarioId", else in "prezzarioIds" (when not empty), else
// in every list; ids of no list are dropped, and with none left the answer is []. "mode",
// "field" and "limit" as the search body reads them.
Result<JsonOut> cmd_search_voci(CommandContext& ctx);
Result<JsonOut> cmd_indici_prezzari_stato(CommandContext& ctx);
// Rebuilds every list's search table on the pool and answers the status afterwards.
Result<AsyncWork> indici_prezzari_ricostruisci(CommandContext& ctx);
