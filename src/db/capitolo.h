// The chapter key of a bill row, in code and in SQL.
//
// Owns: `chiave_capitolo` and the SQL scalar function `chiave_capitolo(x)`.
// Guarantees: (1) one rule everywhere: the stored `capitolo` with NULL read as the empty text and
// Unicode white space (text/white_space.h) removed from both ends, so "A", "A " and "A\t" are
// one chapter for every command that groups or moves rows; (2) the SQL function is
// deterministic, takes one argument, answers '' for NULL and the trimmed text for TEXT; any
// other value is read as its text form (SQLite's own conversion), which no writer stores.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"

// The key of a row whose chapter is `capitolo` (absent = no chapter = the empty key).
std::string_view chiave_capitolo(std::string_view capitolo);
inline std::string_view chiave_capitolo(const std::optional<std::string>& capitolo) {
    return capitolo ? chiave_capitolo(std::string_view(*capitolo)) : std::string_view();
}

// Registers `chiave_capitolo(x)` on the connection; the failure is SQLite's error (kind Db).
Status register_chiave_capitolo(sqlite3* conn);
