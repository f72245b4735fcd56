// Gathering one bill of quantities from the database for the XPWE writer.
//
// Owns: `load_export_xpwe`.
// Guarantees: (1) it only reads (`computi`, `projects`, `righe_computo`, `misure`); (2) rows come
// in `posizione` order and each row's lines in their own `posizione` order; (3) the project's
// identifying texts are never absent: a missing location or client is an empty text.
// The caller holds the `Db` lock for the whole call (and until the file is written), so the rows
// and their lines are one consistent state of the bill.
#pragma once

#include <sqlite3.h>

#include <string_view>

#include "core/app_error.h"
#include "xpwe/writer.h"

// The `XpweExport` of bill `computo_id`: its title, its own project's location, object (its name
// when the object is blank; the object as stored otherwise, blanks included) and client, and
// every row with its lines. Failures: NotFound "computo <id>" or "progetto <id>", the Db error of
// any query (a NULL amount in a row among them).
Result<XpweExport> load_export_xpwe(sqlite3* conn, std::string_view computo_id);
