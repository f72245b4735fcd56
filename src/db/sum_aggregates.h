// The aggregates `sum` and `total` as SQLite 3.46 computes them, on SQLite 3.40.
//
// Owns: the two overrides and their per-group state; nothing outlives a statement.
// Guarantees, as in SQLite 3.46:
// (1) each argument takes numeric affinity the way SQLite applies it to sum/total
//     (sqlite3_value_numeric_type: '12' counts as 12, '1.5' as 1.5, 'abc' and blobs as 0.0 and
//     as a real); NULLs are skipped;
// (2) while every value is an INTEGER the sum is exact in 64 bits and `sum` returns an INTEGER;
//     the first REAL value (or an int64 overflow) switches to a double sum with
//     Kahan–Babuška–Neumaier compensation, so ten times 0.1 is exactly 1.0;
// (3) `sum` fails with "integer overflow" when the int64 sum overflowed and no REAL value came
//     after the overflow; `total` never fails and always returns a REAL;
// (4) `sum` over no non-NULL value is NULL, `total` is 0.0;
// (5) when the compensation term is infinite or NaN the plain double sum is returned (so +inf
//     stays +inf, and +inf with -inf gives NaN, which SQLite returns as NULL);
// (6) both work as window functions (SUM(x) OVER (...)), with the inverse step of SQLite.
#pragma once

#include <sqlite3.h>

#include "core/app_error.h"

namespace db {

// Overrides the built-in `sum` and `total` on the connection (one argument each, UTF-8,
// innocuous like the built-ins). Start-up calls it with the other function registrations,
// before the schema script. The failure is SQLite's error (kind Db).
Status register_sum_aggregates(sqlite3* conn);

}  // namespace db
