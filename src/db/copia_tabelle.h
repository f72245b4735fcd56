// Rows of tables read on one connection and written on another in batches bounded by time: the
// way tables made apart (on a connection that holds no one) are brought into the shared
// database beside the user's commands.
//
// Owns: `CopiaTabelle`, `prepara_copia`, `passo_copia`.
// Guarantees: (1) every value is bound, never written into SQL text; the table names and the
// reading queries come from the callers' own code; (2) a batch writes at least one row and no
// row more once its time is spent, so a batch is bounded by its time and one row's cost, whatever
// the rows hold (and by a count of bytes); (3) rows keep their values and types as read; a row
// whose key the destination already holds replaces it; (4) the reading statements stay open across
// batches on their own connection, which the caller keeps unchanged meanwhile and uses from one
// thread at a time.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "db/sqlite.h"

namespace db {

// The tables still to copy, each with its reading statement, in the order given.
struct CopiaTabelle {
    struct Fonte {
        Statement lettura;
        std::string destinazione;
    };
    std::vector<Fonte> fonti;
    std::size_t corrente = 0;
    std::int64_t righe = 0;
};

// Prepares on `sorgente` each query (which reads rows in the destination's column order) beside
// the table its rows go into.
Result<CopiaTabelle> prepara_copia(
    sqlite3* sorgente, const std::vector<std::pair<std::string, std::string>>& query_e_tabelle);

// Copies rows onto `destinazione`, inside the caller's transaction, until `tempo` has passed or
// the rows copied hold `byte` bytes of text and blobs (one row at least), or every row is copied.
// Answers true when every row is copied. The bytes bound what the caller's commit writes again.
Result<bool> passo_copia(
    CopiaTabelle& copia, sqlite3* destinazione,
    std::chrono::steady_clock::duration tempo = std::chrono::steady_clock::duration::max(),
    std::int64_t byte = std::numeric_limits<std::int64_t>::max());

}  // namespace db
