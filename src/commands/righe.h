// Bill rows read back and answered, and the next free position of an ordered list.
//
// Owns: `next_posizione`, the loading of bill rows with their measurement count and their one
// JSON form, and the reply step of every command that answers with one bill row.
// Guarantees: (1) a bill row is always answered as stored, with every one of its 17 keys in the
// fixed order; (2) a missing row is the NotFound error "riga " followed by the identifier
// unchanged; any other failure is the Db error; (3) nothing here takes the `Db` lock: the
// caller holds it, so a position taken by `next_posizione` and the INSERT that uses it cannot
// interleave with another creation.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/records_progetti.h"
#include "ipc/app_error.h"
#include "ipc/json.h"

// The largest `posizione` of the records of `table` whose `column` equals `parent_id`, plus 1;
// 0 for an empty list (or one whose positions are all NULL). Gaps are not reused. `table` and
// `column` are fixed names of the caller's code; a name that is not a plain lower-case SQL
// identifier is refused (Other) before any SQL is built. A non-integer maximum is a Db error.
Result<std::int64_t> next_posizione(sqlite3* conn, std::string_view table, std::string_view column,
                                    std::string_view parent_id);

// The bill row `id` with its measurement count. No row: NotFound "riga <id>".
Result<RigaComputo> load_riga_computo(sqlite3* conn, std::string_view id);

// Every row of the bill `computo_id`, in `posizione` order (empty for an unknown bill).
Result<std::vector<RigaComputo>> load_righe_computo(sqlite3* conn, std::string_view computo_id);

// Appends the row's JSON object: id, computoId, codice, descrizione, um, qty, prezzoUnitario,
// vocePrezzoId, capitolo, sicurezza, sicVoce, incidenzaMdo, iva, posizione, misureCount, tol,
// quotaRifiuti. Absent values and non-finite numbers are null.
void serialize_riga_computo(const RigaComputo& row, std::string& out);

// Appends the JSON array of `rows`, in order.
void serialize_righe_computo(std::span<const RigaComputo> rows, std::string& out);

// The answer of a row command: the row's JSON object, or the command's error unchanged (the
// dispatcher maps it for the interface).
Result<JsonOut> reply_riga_computo(Result<RigaComputo> result);
