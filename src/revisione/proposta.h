// What a price revision starts from: the regime of a project by the start of
// its procedure, and the months and amounts proposed for one progress
// statement.
//
// Owns: `RegimeRevisione`, `regime_revisione_di`, `mesi_tra`, `importo_sal`,
// `PropostaRevisione` and `proponi_revisione_sal`.
// Guarantees: (1) the regime never reads the database and never fails; (2) a
// month span is at most 120 months; (3) a database failure is returned, never
// read as an amount of 0. The caller holds the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

// The first day of the revision by works categories.
inline constexpr std::string_view kInizioRegimeTol = "2026-04-27";

struct RegimeRevisione {
    std::string regime;  // "tol", "previgente" or "ignoto"
    std::string dal{kInizioRegimeTol};
};

// The regime of a procedure started on `avvio` ("AAAA-MM-GG", year 1900..2200,
// month 1..12, day 1..31, not checked against the month): "tol" from
// 2026-04-27, "previgente" before, "ignoto" without a usable date.
RegimeRevisione regime_revisione_di(const std::optional<std::string>& avvio);

// The months "AAAA-MM" from the month of date `da` to that of date `a`, both
// included, at most 120; none when `da` is later or either date does not read.
std::vector<std::string> mesi_tra(std::string_view da, std::string_view a);

// The cumulative net amount (under the tender discount) of statement `sal_id`, in cents (0 without
// rows). No statement: NotFound "sal <id>".
Result<double> importo_sal(sqlite3* conn, std::string_view sal_id);

struct PropostaRevisione {
    std::string sal_id;
    std::int64_t numero = 0;
    std::optional<std::string> data;
    double importo_periodo = 0;
    double importo_progressivo = 0;
    std::vector<std::string> mesi;
    std::optional<std::int64_t> precedente;
    std::vector<std::string> avvisi;
};

// The proposal for statement `sal_id`. No such statement: NotFound "SAL <id>";
// any other failure: the database's error.
Result<PropostaRevisione> proponi_revisione_sal(sqlite3* conn, std::string_view sal_id);
