// The rank of a full-text query without bm25's start: `rango_parola`, an FTS5 auxiliary function
// on the program's connection.
//
// Owns: `register_rango_parola` and the function's formula.
// Guarantees: (1) `rango_parola(t)`: for a query of one phrase (one word, or the words of a
// phrase) it orders a table's matches as bm25 with the default weights does: bm25 is the
// phrase's IDF, the same for every match of the query, times this value, so the two differ only
// where bm25's product rounds two values to one (its ties then go by rowid); it counts the
// instances of every phrase of the query as one phrase's, so the words a prefix stands for,
// joined by OR, rank as the prefix does; (2) `rango_parola(t, n1, h1, n2, h2, ...)`: the query's
// phrases in groups, the first n1 phrases one group, the next n2 the second, and so on, group i
// matched by h_i rows of the table: bm25's value with a group in place of each phrase (its IDF
// from h_i and the table's rows, its frequency the instances of its phrases), with bm25's
// operations in bm25's order: the words of each typed prefix, in groups, with the rows each
// prefix matches, rank as the prefixes do under bm25; a negative h_i, for a group of one phrase,
// has the group's rows counted on the first call, as bm25 counts a phrase's (and not at all by a
// query without matches), and -2 - j the rows of the earlier group j; a group of no phrases
// (n_i = 0) repeats the earlier group h_i: the same phrases typed again, which the query holds
// once, weigh as bm25 weighs them written twice, while every match tests them once; (3) apart from
// that count it reads the current match's instances and size and the table's totals only: no other
// match is visited, so the cost of a match does not grow with the number of matches, whereas bm25's
// first call counts every match of every phrase to weigh it; (4) groups that do not cover the
// query's phrases exactly, or a negative count for a group of several phrases, are an error.
#pragma once

#include <sqlite3.h>

#include "core/app_error.h"

namespace db {

// The most groups `rango_parola` takes.
inline constexpr int kGruppiRango = 16;

// Registers `rango_parola` with the connection's FTS5: lower is better, like bm25.
Status register_rango_parola(sqlite3* conn);

}  // namespace db
