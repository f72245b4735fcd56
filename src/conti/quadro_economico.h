// The quadro economico of a project: works, safety, labour, base of the tender and the
// additional sums, computed from the bills that count in it.
//
// Owns: `QuadroEconomico` and `compute_quadro_economico`.
// Guarantees: (1) every amount is the sum of the rows' amounts each rounded to cents
// (`imp(qty, prezzo_unitario)`), never the rounded product of summed values; labour is the sum of
// each row's own rounded share; (2) only bills with `nel_qe` = 1 count, and safety rows count in
// works and safety but never in labour; (3) a VAT sum (`iva_pct` set) is brought to the VAT on the
// works at its rate (rates within 0.001 count), on the works net of the tender discount once the
// project has one (`load_imponibili_contratto`), whenever the stored amount differs from it by more
// than 0.005, and the new amount is written back; all write-backs of one computation are one
// transaction (or part of the caller's, when one is open), so a failure leaves every sum as it
// was; (4) the caller holds the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_progetti.h"

struct QuadroEconomico {
    double lavori = 0.0;
    double sicurezza = 0.0;
    double manodopera = 0.0;
    double base_gara = 0.0;
    std::vector<QeSomma> somme;  // by position, VAT sums up to date
    double totale_somme = 0.0;
    double totale = 0.0;
};

// Computes the quadro economico of `project_id` (zeros and the project's sums for a project
// without bills, or an unknown one) and writes back the VAT sums that changed. Needs the SQL
// functions `imp` and `imp_pct`. Failure: the Db error, with no sum changed.
Result<QuadroEconomico> compute_quadro_economico(sqlite3* conn, std::string_view project_id);
