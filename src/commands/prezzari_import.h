// Price lists from files: the argument form of a column mapping and the developer's CSV import
// (the JSON forms of a parsed row and of an analysis are in foglio/anteprima_import.h).
//
// Owns: `decode_column_mapping`, the command `dev_import_csv`.
// Guarantees: (1) the file is read and parsed whole before the `Db` lock is taken, so a bad file
// never holds it; (2) the list is stored in one transaction: on every failure nothing is stored.
#pragma once

#include <string>

#include "core/json.h"
#include "db/records_prezzari.h"
#include "foglio/anteprima_import.h"
#include "foglio/righe_prezzario.h"
#include "ipc/command.h"

// A `ColumnMapping` object: "colDescrizione" and "colPrezzo" required (in that order), column
// numbers and "headerRows" non-negative integers, "sheet" a text or null, "decimal" a text;
// unknown keys ignored. Refusals name the key: "missing field `colPrezzo`", "invalid value:
// integer `-1`, expected usize", "invalid type: null, expected usize".
Result<ColumnMapping> decode_column_mapping(const Json& object);

// Arguments "path", "nome", "fonte" (text, null or absent): the CSV read with the fixed mapping
// (a header line; code, description, unit, price, labour share; decimal comma) and stored as a
// new read-only list, which is the answer.
Result<JsonOut> cmd_dev_import_csv(CommandContext& ctx);
