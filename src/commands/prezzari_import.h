// Price lists from sheets and delimited text: the argument form of a column mapping, the preview,
// analysis and import commands, and the developer's CSV import (the JSON forms of a parsed row and
// of an analysis are in foglio/anteprima_import.h).
//
// Owns: `decode_column_mapping`, the commands `import_preview`, `import_guess_mapping`,
// `import_analyze`, `import_commit` and `dev_import_csv`.
// Guarantees: (1) the file is read and parsed whole before the `Db` lock is taken, so a bad file
// never holds it; (2) the list is stored in one transaction: on every failure nothing is stored;
// (3) the preview and the analysis never touch the database and answer a bounded reply (25 rows,
// 40 items) whatever the size of the file, while their counts cover all of it.
#pragma once

#include <string>

#include "core/json.h"
#include "db/records_prezzari.h"
#include "foglio/anteprima_import.h"
#include "foglio/righe_prezzario.h"
#include "ipc/command.h"

// A `ColumnMapping` object: "colDescrizione" and "colPrezzo" required (in that order), column
// numbers and "headerRows" non-negative integers, "sheet" a text or null, "decimal" a text;
// "struttura" one of "righe", "continua", "gerarchica" (absent or null: "righe"), "livelliCapitolo"
// a non-negative integer (absent or null: 1); "colonneCodice", "colonneDescrizione",
// "colonneCapitolo" lists of column numbers (none twice), "separatoreCodice" a text,
// "capitoloDaTitoli", "capitoloDaFoglio", "articoliPerRighe", "testiAPezzi", "mdoImporto"
// booleans, "fogli" a list
// of sheet names (dropped unless its first is "sheet"), "altraColonnaPrezzo"
// {"colonna","intestazione"}, all optional; unknown keys ignored. Refusals name the key: "missing
// field `colPrezzo`", "invalid value: integer `-1`, expected usize", "invalid type: null, expected
// usize".
Result<ColumnMapping> decode_column_mapping(const Json& object);

// The mapping as the page sends it: every key, in the order `decode_column_mapping` reads them,
// with "struttura" and "livelliCapitolo" last.
void append_json(std::string& out, const ColumnMapping& m);

// Arguments "path", "sheet" (text, null or absent): the sheet's first 25 rows, each padded with
// empty texts to the widest row of the whole grid:
// {"format","sheets","sheet","rows","nCols","totalRows"}.
Result<JsonOut> cmd_import_preview(CommandContext& ctx);

// Arguments "path", "mapping": every row parsed by the mapping, answered as counts and the first
// 40 items, valid or not ({"total","valid","invalid","sample"}), with the whole file's summary and
// the signs of a likely misreading ("riepilogo", "segnali").
Result<JsonOut> cmd_import_analyze(CommandContext& ctx);

// Arguments "path", "sheet" (text, null or absent): the file read as `import_preview` reads it and
// answered as the `ColumnMapping` its header and contents suggest (see foglio/mappa_indovinata.h).
Result<JsonOut> cmd_import_guess_mapping(CommandContext& ctx);

// Arguments "path", "mapping", "meta": the valid items, in file order, stored as a new read-only
// list, which is the answer. No valid item: Other "nessuna voce valida da importare".
Result<JsonOut> cmd_import_commit(CommandContext& ctx);

// Arguments "path", "nome", "fonte" (text, null or absent): the CSV read with the fixed mapping
// (a header line; code, description, unit, price, labour share; decimal comma) and stored as a
// new read-only list, which is the answer.
Result<JsonOut> cmd_dev_import_csv(CommandContext& ctx);
