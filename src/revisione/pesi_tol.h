// How much each works category (TOL) weighs in a bill of quantities.
//
// Owns: `ModoSicurezza`, `PesoTol`, `PesiTol` and `compute_pesi_tol`.
// Guarantees: (1) one query per call, summed in fixed tables of twenty
// categories; (2) a row without a category 1..20 counts only among the
// unclassified, whatever its safety flag and waste share; (3) the waste share
// of a row of category 4, 9, 10, 18 or 19 (clamped to 0..100) moves to category
// 20 of the same table (works or safety); (4) amounts and weights are rounded
// from unrounded sums, so the weights need not add up to exactly 100. The
// caller holds the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/app_error.h"

enum class ModoSicurezza {
    pervoce,        // each safety row weighs on its own category
    proporzionale,  // the safety total is spread in proportion to the works
};

struct PesoTol {
    std::uint8_t tol = 0;
    double importo = 0;  // rounded to cents
    double peso = 0;     // percent of the classified total, two decimals
};

struct PesiTol {
    std::vector<PesoTol> pesi;  // by amount descending, then by category
    double totale_classificato = 0;
    double totale_non_classificato = 0;
    std::int64_t voci_non_classificate = 0;
    double totale_lavori = 0;
    double totale_sicurezza = 0;
    double totale_rifiuti_scorporati = 0;
    bool calcolabile = false;  // no unclassified row and a classified total above 0
};

// The weights of the bill `computo_id` (an unknown bill has no rows: empty
// list, zeros, not computable). Absent `modo` is `pervoce`. Fails only with the
// database's error.
Result<PesiTol> compute_pesi_tol(sqlite3* conn, std::string_view computo_id,
                                 std::optional<ModoSicurezza> modo);
