// One account across a contract bill and its perizie di variante.
//
// Owns: the SQL of the chain of bills (`kCatenaSql`, `kSeguitoSql`) and the readers that answer
// which bills one account runs over.
// Guarantees: (1) a variant's statements continue its contract bill's in number, so the statements
// of a chain ordered by number are one sequence, and "the previous statement" of any of them is
// the one of the chain with the highest number below its own; (2) a chain with a loop (never made
// by the program) still ends: the recursion keeps each bill once; (3) the readers only read.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

// A common table `catena(id)`: the bill bound as ?1 and every bill it varies, up to the contract.
// Put before a SELECT that reads `s.computo_id IN catena`.
inline constexpr std::string_view kCatenaSql =
    "WITH RECURSIVE catena(id) AS (SELECT ?1 UNION SELECT c.computo_variato_id FROM computi c JOIN "
    "catena k ON c.id = k.id WHERE c.computo_variato_id IS NOT NULL) ";

// A common table `seguito(id)`: the bill bound as ?1 and every variant made from it, down the
// chain.
inline constexpr std::string_view kSeguitoSql =
    "WITH RECURSIVE seguito(id) AS (SELECT ?1 UNION SELECT c.id FROM computi c JOIN seguito k ON "
    "c.computo_variato_id = k.id) ";

// A variant made from the bill `computo_id` (at any depth) that holds a statement: its title and
// the lowest number among its statements; none when no variant of it has one.
struct VarianteAvviata {
    std::string titolo;
    std::int64_t numero = 0;
};
Result<std::optional<VarianteAvviata>> variante_avviata(sqlite3* conn, std::string_view computo_id);

// The bill on which the account of `computo_id` closes: the bill of its chain, up or down, that
// holds the highest-numbered statement; `computo_id` itself when none holds one.
Result<std::string> computo_di_chiusura(sqlite3* conn, std::string_view computo_id);

// The highest statement number of the chain of `computo_id` (itself and the bills it varies),
// 0 without statements.
Result<std::int64_t> ultimo_numero_catena(sqlite3* conn, std::string_view computo_id);

// A payment certificate in the register of issued documents, for a statement of a chain that is
// still there: the statement's number and id, the file and the UTC time it was recorded (the
// first registration of that statement's certificate).
struct CertificatoDellaCatena {
    std::int64_t numero = 0;
    std::string sal_id;
    std::string nome_file;
    std::string emesso_il;
    bool privato = false;  // a statement for private works
};

// The issued payment certificates of the statements of the chain of `computo_id` numbered up to
// `fino_a`, one per statement, by number. A statement deleted and made again after its
// certificate was recorded is another statement, whose certificate is not issued.
Result<std::vector<CertificatoDellaCatena>> certificati_della_catena(sqlite3* conn,
                                                                     std::string_view computo_id,
                                                                     std::int64_t fino_a);

// An issued payment certificate of another bill of the project than `computo_id`'s account.
struct CertificatoAltroComputo {
    std::string titolo_computo;
    std::int64_t numero = 0;
    std::string nome_file;
    std::string emesso_il;
};

// The issued payment certificates of the project of `computo_id` whose statements belong to a
// bill outside its account (neither the bill, nor a bill it varies, nor a variant of it), one per
// statement, by bill and number.
Result<std::vector<CertificatoAltroComputo>> certificati_altri_computi(sqlite3* conn,
                                                                       std::string_view computo_id);
