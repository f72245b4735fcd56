// What becomes of the links to a bill row that goes away.
//
// Owns: `eredita_inizio`.
// Guarantees: (1) every schedule row of the same bill that starts by a link to the row takes over
// the row's own start (rule, date, link, kind and lag), or the delivery date when the row had no
// time data, and keeps its duration; (2) no row is left linked to itself: one that would inherit
// a link to itself starts on the delivery date; (3) rows of other bills are never touched.
// The caller runs it in the transaction that deletes the row, so the schedule is never seen with
// a link to a row that no longer exists.
#pragma once

#include <sqlite3.h>

#include <string>

#include "core/app_error.h"

// Relinks the rows that start after (or with) bill row `riga_id` to where that row started.
[[nodiscard]] Status eredita_inizio(sqlite3* conn, const std::string& riga_id);
