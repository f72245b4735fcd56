// The works diary of a project: one record per day, and its printed form.
//
// Owns: the commands `list_giornale`, `create_giornale_giorno`, `update_giornale_giorno`,
// `delete_giornale_giorno`, `export_giornale_docx` and `export_giornale_pdf`; the JSON of
// `GiornaleGiorno`; `GiornaleGiornoInput` and its reader.
// Guarantees: (1) each command that writes holds the `Db` lock for all its statements (the
// documents read one moment of the database without it, `esporta_in_disparte`), so looking for a
// day's date and inserting it cannot interleave with another creation; (2) a refused input is
// answered before any database work; (3) update and delete of an unknown id change nothing and
// answer null; (4) texts and numbers are stored as given (no trimming, no check of the date's
// form or of the sign of the workers' total); (5) neither document is registered.
#pragma once

#include <string>

#include "db/records_contabilita.h"
#include "ipc/command.h"

// The fourteen fields of a day that `update_giornale_giorno` replaces, all required; the id and
// the project stay empty.
using GiornaleGiornoInput = GiornaleGiorno;

// Every key required; `operaiN` a JSON integer within 64 bits.
Result<GiornaleGiornoInput> decode_giornale_giorno_input(const Json& o);

void append_json(std::string& out, const GiornaleGiorno& g);

// `projectId`: the days by date, then creation; [] for a project without days or unknown.
Result<JsonOut> cmd_list_giornale(CommandContext& ctx);
// `projectId`, `data`: the day of that date, the existing one or a new empty one.
Result<JsonOut> cmd_create_giornale_giorno(CommandContext& ctx);
// `id`, `input`: replaces the fourteen fields / `id`: answer null.
Result<JsonOut> cmd_update_giornale_giorno(CommandContext& ctx);
Result<JsonOut> cmd_delete_giornale_giorno(CommandContext& ctx);
// `projectId`, `outPath`: the whole diary's document; answer null.
Result<AsyncWork> cmd_export_giornale_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_giornale_pdf(CommandContext& ctx);
