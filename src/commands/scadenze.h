// The warnings about time: legal deadlines across the open projects and a project's price lists
// past their validity.
//
// Owns: the commands `scadenze_prossime` and `prezzari_non_validi`, and the JSON of
// `ElencoScadenze` and `PrezzarioNonValido`.
// Guarantees: (1) each command reads the local today once, after taking the `Db` lock, so every
// entry of one reply counts from the same day; (2) a database failure is the Db error, never a
// shorter list.
#pragma once

#include <string>

#include "conti/validita_prezzari.h"
#include "ipc/command.h"
#include "scadenze/scadenze.h"

// The array of the deadlines, each {projectId, progetto, chiave, norma, quando, mancano},
// `mancano` an integer.
void append_json(std::string& out, const ElencoScadenze& elenco);
// {nome, anno, stato, fineValidita, ultimoUso, ultimaEdizione}.
void append_json(std::string& out, const PrezzarioNonValido& p);

// {preavviso: integer} → [Scadenza]: due within `preavviso` days, or overdue.
Result<JsonOut> cmd_scadenze_prossime(CommandContext& ctx);
// {projectId} → [PrezzarioNonValido]; an unknown project gives [].
Result<JsonOut> cmd_prezzari_non_validi(CommandContext& ctx);
