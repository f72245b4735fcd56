/*
 * Proposes the inputs of a revision: the regime from a start date, and the months and amount
 * matured since the preceding statement. The proposal loads the statement, finds the one before it
 * on the same bill, subtracts the two cumulative amounts and derives the months from the two
 * dates. Missing dates and a non-positive amount become warnings inside the result, while database
 * failures end the call.
 */
#include "revisione/proposta.h"

#include <charconv>

#include "conti/ribasso.h"
#include "db/load.h"
#include "db/rows.h"

namespace {

constexpr std::size_t kMaxMesi = 120;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Callers must pass digits only, and few enough to fit an int; the date check below does so by
// testing each character first.
int cifre(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

// The fixed width and zero padding required here are what make the later comparison of dates as
// text valid.
bool is_data_utilizzabile(std::string_view d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (i != 4 && i != 7 && !is_digit(d[i])) return false;
    const int anno = cifre(d.substr(0, 4)), mese = cifre(d.substr(5, 2)),
              giorno = cifre(d.substr(8, 2));
    return anno >= 1900 && anno <= 2200 && mese >= 1 && mese <= 12 && giorno >= 1 && giorno <= 31;
}

// A whole integer text with an optional sign.
std::optional<int> intero(std::string_view text) {
    // from_chars accepts a minus sign but not a plus, so the plus is dropped first.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the parse to reach the end rejects text such as "1a", which would otherwise read
    // as 1.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct AnnoMese {
    int anno = 0;
    int mese = 0;
};

// Only the year and month positions are read, so the day has no effect: "2026-05-31" gives year
// 2026, month 5.
std::optional<AnnoMese> leggi_anno_mese(std::string_view data) {
    if (data.size() < 7) return std::nullopt;
    auto anno = intero(data.substr(0, 4));
    auto mese = intero(data.substr(5, 2));
    if (!anno || !mese || *mese < 1 || *mese > 12) return std::nullopt;
    return AnnoMese{*anno, *mese};
}

// The sign is set aside while the year is padded to four digits, so year -5 and month 3 give
// "-0005-03".
std::string testo_mese(AnnoMese m) {
    std::string anno = std::to_string(m.anno < 0 ? -m.anno : m.anno);
    if (anno.size() < 4) anno.insert(0, 4 - anno.size(), '0');
    if (m.anno < 0) anno.insert(0, 1, '-');
    return anno + (m.mese < 10 ? "-0" : "-") + std::to_string(m.mese);
}

constexpr const char* kSenzaData =
    "Il SAL non ha una data: i mesi di rilevazione vanno scritti a mano.";
constexpr const char* kPrimoSal =
    "È il primo SAL, o il precedente non ha data: viene proposto il solo mese "
    "del SAL."
    "                  Se la maturazione copre più mesi, aggiungili.";
constexpr const char* kNonPositivo =
    "L'importo maturato nel periodo non è positivo: controlla le quantità "
    "eseguite.";

}  // namespace

RegimeRevisione regime_revisione_di(const std::optional<std::string>& avvio) {
    RegimeRevisione r;
    // For dates in this fixed form, text order is date order: "2026-04-26" sorts before the
    // threshold and gives "previgente", while the threshold day itself gives "tol".
    if (!avvio || !is_data_utilizzabile(*avvio))
        r.regime = "ignoto";
    else
        r.regime = *avvio >= kInizioRegimeTol ? "tol" : "previgente";
    return r;
}

std::vector<std::string> mesi_tra(std::string_view da, std::string_view a) {
    std::vector<std::string> out;
    auto inizio = leggi_anno_mese(da);
    auto fine = leggi_anno_mese(a);
    if (!inizio || !fine) return out;
    AnnoMese m = *inizio;
    // An end before the start fails the first test and leaves the list empty; the size limit stops
    // a very long span after its earliest 120 months.
    while ((m.anno < fine->anno || (m.anno == fine->anno && m.mese <= fine->mese)) &&
           out.size() < kMaxMesi) {
        out.push_back(testo_mese(m));
        if (++m.mese > 12) {
            m.mese = 1;
            ++m.anno;
        }
    }
    return out;
}

Result<double> importo_sal(sqlite3* conn, std::string_view sal_id) {
    return TRY(load_importi_stato(conn, sal_id)).eseguito.netto;
}

Result<PropostaRevisione> proponi_revisione_sal(sqlite3* conn, std::string_view sal_id) {
    auto sal = load_sal(conn, sal_id);
    if (!sal) {
        // Only a missing statement is reworded, to carry the "SAL" label; other errors pass
        // through unchanged.
        if (sal.error().kind == ErrorKind::NotFound)
            return fail(AppError::not_found("SAL", sal_id));
        return fail(std::move(sal).error());
    }
    PropostaRevisione p;
    p.sal_id = std::string(sal_id);
    p.numero = sal->numero;
    p.data = sal->data;
    p.importo_progressivo = TRY(importo_sal(conn, sal_id));

    struct Precedente {
        std::string id;
        std::int64_t numero = 0;
        std::optional<std::string> data;
    };
    // The preceding statement is the one with the highest lower number on the same bill, so gaps
    // in the numbering do not matter.
    const std::vector<Precedente> precedenti = TRY(
        db::query_all(conn,
                      "SELECT id, numero, data FROM sal\n"
                      "             WHERE computo_id=?1 AND numero < ?2 "
                      "ORDER BY numero DESC LIMIT 1",
                      {sal->computo_id, sal->numero}, [](const db::Row& row) -> Result<Precedente> {
                          return Precedente{TRY(db::get_text(row, 0)), TRY(db::get_i64(row, 1)),
                                            TRY(db::get_opt_text(row, 2))};
                      }));
    const Precedente* prec = precedenti.empty() ? nullptr : &precedenti.front();
    // Amounts are cumulative, so the period is a difference: 50000 now and 30000 before give
    // 20000. Without a predecessor the whole amount belongs to the period.
    p.importo_periodo =
        prec ? p.importo_progressivo - TRY(importo_sal(conn, prec->id)) : p.importo_progressivo;
    if (prec) p.precedente = prec->numero;

    if (!p.data) {
        p.avvisi.emplace_back(kSenzaData);
    } else if (!prec || !prec->data) {
        p.avvisi.emplace_back(kPrimoSal);
        if (p.data->size() >= 7) p.mesi.push_back(p.data->substr(0, 7));
    } else {
        p.mesi = mesi_tra(*prec->data, *p.data);
        // The month of the preceding statement is dropped when later ones follow: from 2026-03-31
        // to 2026-06-30 leaves April, May and June. When both dates fall in one month, that month
        // stays, so the list is not emptied.
        if (p.mesi.size() >= 2) p.mesi.erase(p.mesi.begin());
    }
    // Written as a negated test so that NaN, which fails every comparison, raises the warning too.
    if (!(p.importo_periodo > 0)) p.avvisi.emplace_back(kNonPositivo);
    return p;
}
