/*
 * Turns the rows of one bill into amounts and percentages per category. The rows are read once and
 * split into two tables, works and safety, indexed by category, with the waste share of a row
 * moved to category 20 of the table it belongs to. The two tables are then merged according to the
 * mode, and rounding comes last, on the merged figures.
 */
#include "revisione/pesi_tol.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "db/rows.h"
#include "importi/importi.h"

namespace {

constexpr int kTol = 20;
constexpr int kTolRifiuti = 20;

bool ammette_rifiuti(std::int64_t tol) {
    return tol == 4 || tol == 9 || tol == 10 || tol == 18 || tol == 19;
}

struct Riga {
    std::optional<std::int64_t> tol;
    double importo = 0;
    bool sicurezza = false;
    double quota = 0;
};

// Slot 0 exists only so that a category can index the table directly; nothing is added to it, so
// including it in the sum is harmless.
double somma(const std::array<double, kTol + 1>& table) {
    double s = 0;
    for (double v : table) s += v;
    return s;
}

}  // namespace

Result<PesiTol> compute_pesi_tol(sqlite3* conn, std::string_view computo_id,
                                 std::optional<ModoSicurezza> modo) {
    const std::vector<Riga> righe =
        TRY(db::query_all(conn,
                          "SELECT tol, imp(qty, prezzo_unitario), sicurezza, "
                          "COALESCE(quota_rifiuti, 0)\n"
                          "         FROM righe_computo WHERE computo_id=?1",
                          {computo_id}, [](const db::Row& row) -> Result<Riga> {
                              Riga r;
                              r.tol = TRY(db::get_opt_i64(row, 0));
                              // A null amount counts as 0, yet the row still marks its category as
                              // present or adds to the unclassified count.
                              r.importo = TRY(db::get_opt_f64(row, 1)).value_or(0);
                              r.sicurezza = TRY(db::get_flag(row, 2));
                              r.quota = TRY(db::get_f64(row, 3));
                              return r;
                          }));

    std::array<double, kTol + 1> lavori{}, sicurezza{}, combinato{};
    std::array<bool, kTol + 1> presente{};
    std::int64_t non_classificate = 0;
    double somma_non_classificata = 0, rifiuti = 0;
    for (const Riga& r : righe) {
        // This check must come before the category is used as an index, because the tables end at
        // slot 20.
        if (!r.tol || *r.tol < 1 || *r.tol > kTol) {
            ++non_classificate;
            somma_non_classificata += r.importo;
            continue;
        }
        const auto tol = static_cast<std::size_t>(*r.tol);
        // A share that is not finite counts as 0 instead of being clamped, so infinity does not
        // become 100 %.
        const double quota = ammette_rifiuti(*r.tol) && std::isfinite(r.quota)
                                 ? std::min(100.0, std::max(0.0, r.quota)) / 100
                                 : 0.0;
        const double scarto = r.importo * quota;
        auto& target = r.sicurezza ? sicurezza : lavori;
        // A works row of 1000 in category 4 with a share of 30 leaves 700 here and sends 300 to
        // category 20.
        target[tol] += r.importo - scarto;
        presente[tol] = true;
        if (scarto != 0) {
            target[kTolRifiuti] += scarto;
            presente[kTolRifiuti] = true;
            rifiuti += scarto;
        }
    }
    const double totale_lavori = somma(lavori);
    const double totale_sicurezza = somma(sicurezza);
    // Spreading divides by the works total, so with no works the safety amounts stay on their own
    // categories.
    const bool spalma = modo == ModoSicurezza::proporzionale && totale_lavori != 0;
    // With works of 600 and 400 and safety of 100, spreading gives 660 and 440. The grand total
    // stays 1100 in both modes, so one denominator serves both.
    for (std::size_t t = 1; t <= kTol; ++t)
        combinato[t] = spalma ? lavori[t] + lavori[t] / totale_lavori * totale_sicurezza
                              : lavori[t] + sicurezza[t];
    const double totale = totale_lavori + totale_sicurezza;

    PesiTol out;
    for (std::size_t t = 1; t <= kTol; ++t) {
        if (!presente[t]) continue;
        out.pesi.push_back(PesoTol{static_cast<std::uint8_t>(t), round_importo(combinato[t], 2),
                                   totale > 0 ? round_importo(combinato[t] / totale * 100, 2) : 0});
    }
    // The list was built in category order, and a stable sort keeps that order among equal
    // amounts.
    std::stable_sort(out.pesi.begin(), out.pesi.end(),
                     [](const PesoTol& a, const PesoTol& b) { return a.importo > b.importo; });
    out.totale_classificato = round_importo(totale, 2);
    out.totale_non_classificato = round_importo(somma_non_classificata, 2);
    out.voci_non_classificate = non_classificate;
    out.totale_lavori = round_importo(somma_non_classificata + totale, 2);
    out.totale_sicurezza = round_importo(totale_sicurezza, 2);
    out.totale_rifiuti_scorporati = round_importo(rifiuti, 2);
    out.calcolabile = non_classificate == 0 && totale > 0;
    return out;
}
