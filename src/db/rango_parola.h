// The rank of a one-phrase full-text query without bm25's start: `rango_parola`, an FTS5
// auxiliary function on the program's connection.
//
// Owns: `register_rango_parola` and the function's formula.
// Guarantees: (1) for a query of one phrase (one word, or the words of a phrase) the function
// orders a table's matches as bm25 with the default weights does: bm25 is the phrase's IDF, the
// same for every match of the query, times this value, so the two differ only where bm25's
// product rounds two values to one (its ties then go by rowid); (2) it counts the instances of
// every phrase of the query as one phrase's, so the words a prefix stands for, joined by OR,
// rank as the prefix does; a query of other phrases is bm25's to rank (their weights need the
// count of each one's matches); (3) it reads the current match's instances and size and the
// table's totals only: no other match is visited, so the cost of a match does not grow with the
// number of matches, whereas bm25's first call counts every match of each phrase to weigh it.
#pragma once

#include <sqlite3.h>

#include "core/app_error.h"

namespace db {

// Registers `rango_parola(table)` with the connection's FTS5: lower is better, like bm25.
Status register_rango_parola(sqlite3* conn);

}  // namespace db
