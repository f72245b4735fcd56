// The archive of the monthly ISTAT construction-cost indices of the twenty works categories.
//
// Owns: the month text and its check, the archive's records (`IndiciTolStato`, `IndiceTol`,
// `IndiciTolMese`) and every change of the table `indici_tol` but the download's.
// Guarantees: (1) the key is (month, category): a value once stored has no expiry, and one
// entered by hand ('mano') is never overwritten by a download; (2) a value by hand is stored only
// for a valid month, a category 1 to 20 and a finite value above zero, and a refusal writes
// nothing; (3) a database failure is returned to the caller, never read as a default (no base,
// no rows). Functions that take a connection run under the `Db` lock, which the caller holds.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

struct Db;

// How many categories a month needs to be complete.
inline constexpr int kTipologieTol = 20;

struct IndiciTolStato {
    std::int64_t righe = 0;
    std::string dal;  // the smallest month, "" when empty
    std::string al;   // the largest month, "" when empty
    std::int64_t mesi_completi = 0;
    std::string base;           // the archive base, "" when none
    std::string aggiornato_il;  // the latest write time, "" when empty
};

struct IndiceTol {
    std::uint8_t tol = 0;
    double valore = 0;
    std::string fonte;  // "istat" or "mano"
};

struct IndiciTolMese {
    std::string mese;  // as asked
    bool completo = false;
    std::vector<IndiceTol> valori;  // ordered by category
};

// "AAAA-MM": seven bytes, a hyphen fifth, digits elsewhere, a year 2000..2100, a month 1..12.
// Such texts sort by time byte by byte.
bool is_mese_valido(std::string_view mese);

// The values of `mese` (not checked: a month without rows gives none), ordered by category.
Result<std::vector<IndiceTol>> load_indici_mese(sqlite3* conn, std::string_view mese);

// The base code of the archive (that of one row with a base), or none when no row has one.
Result<std::optional<std::string>> load_base_indici_tol(sqlite3* conn);

Result<IndiciTolStato> load_stato_indici_tol(sqlite3* conn);

// The view of one month: its values and whether all twenty categories are there.
Result<IndiciTolMese> load_vista_mese(sqlite3* conn, std::string_view mese);

// Stores a value by hand and answers the state after it. Takes the `Db` lock itself. Refused
// (Other), in this order, writing nothing: "mese non utilizzabile: «M»", "la Tabella A.1 prevede
// venti tipologie: «N» non è una di quelle", and for a value that is not finite, is 0 at the tenth
// or is not below 100,000 the index field's own "«V» è fuori dall’intervallo ammesso (> 0,
// < 100.000): …". A row that exists keeps its base; a new one takes the archive base.
Result<IndiciTolStato> save_indice_a_mano(Db& db, std::string_view mese, std::uint8_t tol,
                                          double valore);

// Deletes the value of (mese, tol) only if it was entered by hand; nothing else is checked.
Status togli_indice_a_mano(sqlite3* conn, std::string_view mese, std::uint8_t tol);

// Deletes every value, those entered by hand included.
Status svuota_indici_tol(sqlite3* conn);
