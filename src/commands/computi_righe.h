// Bill rows answered to the page.
//
// Owns: the one JSON form of a bill row and the reply step of every command that answers with
// one bill row.
// Guarantees: a bill row is always answered as stored, with every one of its 17 keys in the
// fixed order.
#pragma once

#include <span>
#include <string>

#include "core/app_error.h"
#include "core/json.h"
#include "db/records_progetti.h"

// Appends the row's JSON object: id, computoId, codice, descrizione, um, qty, prezzoUnitario,
// vocePrezzoId, capitolo, sicurezza, sicVoce, incidenzaMdo, iva, posizione, misureCount, tol,
// quotaRifiuti. Absent values and non-finite numbers are null.
void append_json(std::string& out, const RigaComputo& row);

// Appends the JSON array of `rows`, in order.
void serialize_righe_computo(std::span<const RigaComputo> rows, std::string& out);

// The answer of a row command: the row's JSON object, or the command's error unchanged (the
// dispatcher maps it for the interface).
Result<JsonOut> reply_riga_computo(Result<RigaComputo> result);
