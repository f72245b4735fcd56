// The SQL face of the exact amounts: the scalar functions `imp(qta, prezzo)`, `imp_pct(a, pct)`
// and `imp_sal(a_corpo, qta_eseguita, qta_totale, prezzo)`, the SAL amount of a row
// (`calc_importo_sal`: a lump-sum bill's row is its contract amount × its executed percentage),
// which every SAL total the database adds is made of. `imp` is `calc_importo_quantita`: its first
// argument is a quantity, taken at three decimals as the papers print it, so that every sum the
// database makes agrees to the cent with the rows printed.
//
// Owns: nothing but the registrations; the functions hold no state and take no lock (they
// run inside the statement that calls them, under the `Db` lock).
// Guarantees: (1) `imp` and `imp_pct` are scalar functions of exactly two arguments, `imp_sal` of
// four, UTF-8, deterministic
// (flags 2049), without user data; (2) an INTEGER argument counts as its double, a REAL as
// itself, NULL as absent, and the result is the REAL `calc_importo_quantita(a, b)`,
// `calc_importo_pct(a, pct)` or `calc_importo_sal(a_corpo ≠ 0, …)`, or NULL when an argument is
// absent; (3) a TEXT or BLOB argument,
// even one that reads as a number, fails the statement with SQLITE_CONSTRAINT_FUNCTION (1043)
// and a message naming the argument's index (0 or 1) and its type; the first argument is read
// first, and both are read before the test for NULL, so imp(NULL, 'x') fails too.
#pragma once

#include <sqlite3.h>

#include "core/app_error.h"

// Registers `imp` on the connection. Start-up calls it right after the pragmas and before the
// schema script, then `register_imp_pct`; the failure is SQLite's error (kind Db).
Status register_imp(sqlite3* conn);

// Registers `imp_pct` on the connection, as `register_imp`.
Status register_imp_pct(sqlite3* conn);

// Registers `imp_sal` on the connection, as `register_imp`.
Status register_imp_sal(sqlite3* conn);

// Registers `quantita_libretto(parti, lung, larg, hpeso, quantita_diretta, negativo)`, the
// signed quantity of a line of the measurements book (`calc_quantita_libretto`; `negativo` counts
// when non-zero and absent factors are NULL), with the argument rules of `imp`.
Status register_quantita_libretto(sqlite3* conn);

// Registers the aggregate `somma_quantita(q)`: the exact decimal sum of the group's quantities
// taken at three decimals (`somma_quantita`, from 0, in any order), NULLs skipped, 0 for an empty
// group; a TEXT or BLOB value fails the statement as the scalar functions do. The statements sum
// the book's lines with it exactly as the papers add the printed partials.
Status register_somma_quantita(sqlite3* conn);
