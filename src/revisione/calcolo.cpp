/*
 * Turns an estimate's category weights and the monthly ISTAT indices into a synthetic index, a
 * rounded coefficient and the revision due on a progress amount. The database-facing function
 * reads the project, weights and indices, then hands plain values to the calculating function,
 * which does no I/O. Conditions that block the result come back as text in `ostacolo` inside a
 * successful Result, while read errors and a disallowed exclusion of small categories fail the
 * Result. The formatters share one locale-free number conversion.
 */
#include "revisione/calcolo.h"

#include <charconv>
#include <cmath>

#include "db/rows.h"
#include "importi/importi.h"
#include "istat/indici_tol.h"

namespace {

constexpr double kSoglia = 0.03;
// On fractions, so 0.005 percentage points: half the last digit the refusal message prints. A
// refused sum of 0.9999 reads 99.99%.
constexpr double kTolleranzaPesi = 0.00005;
constexpr double kSogliaEspunzione = 0.04;

constexpr const char* kNessunaTipologia = "nessuna tipologia da ponderare";
constexpr const char* kNessunMese = "nessun mese di rilevazione indicato";
constexpr const char* kSenzaAggiudicazione =
    "manca il mese di aggiudicazione della miglior offerta: è il mese a cui "
    "la Tabella B"
    "              riporta a 100 ogni indice, senza non c'è base di calcolo";
constexpr const char* kSoloTabellaB =
    "l'espunzione delle tipologie sotto il 4% è ammessa solo con la "
    "metodologia della Tabella B"
    "                  (art. 4 c. 3 lett. b): questo progetto è impostato "
    "sulla Tabella C";

// Fixed decimals with a point whatever the process locale (the window's toolkit
// sets one).
std::string decimali(double value, int n) {
    // The largest double has 309 integer digits in fixed notation, so 400 leaves room for sign,
    // point and decimals. `to_chars` writes no terminator, hence the string built from the range.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, n);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string due_decimali(double value) {
    return decimali(value, 2);
}

std::string manca_indice(std::uint8_t tol, std::string_view mese) {
    return "manca l'indice ISTAT della tipologia " + std::to_string(tol) + " per il mese " +
           std::string(mese);
}

// Keyed by category; if one repeats, the last value read wins. No indices gives an empty map, not
// an error, so callers test for it.
Result<IndiciPerTol> indici_del_mese(sqlite3* conn, std::string_view mese) {
    IndiciPerTol out;
    for (const IndiceTol& i : TRY(load_indici_mese(conn, mese))) out[i.tol] = i.valore;
    return out;
}

}  // namespace

// Averages over the months the weighted sum of each index rebased to 100, or answers the reason it
// cannot. Weights 0.6 and 0.4, bases 110 and 120, month values 121 and 126 give 110 * 0.6 + 105 *
// 0.4 = 108, a coefficient of 0.08. `mesi` must not be empty, since its size is the divisor.
std::variant<CalcoloRevisione, std::string> calcola_coefficiente_revisione(
    const std::vector<PesoUsato>& pesi_usati, const IndiciPerTol& indici_base,
    const std::vector<MeseIndici>& mesi, double sal_contrattuale) {
    if (pesi_usati.empty()) return std::string(kNessunaTipologia);
    double somma = 0;
    for (const MeseIndici& m : mesi) {
        double s = 0;
        for (const PesoUsato& p : pesi_usati) s += p.peso;
        if (std::fabs(s - 1) > kTolleranzaPesi)
            return "i pesi delle tipologie sommano a " + due_decimali(s * 100) +
                   "% invece che a 100%: finché una parte del computo resta senza "
                   "tipologia "
                   "l'indice sintetico non ha significato";
        double contributo = 0;
        for (const PesoUsato& p : pesi_usati) {
            auto base = indici_base.find(p.tol);
            if (base == indici_base.end()) return manca_indice(p.tol, "base");
            if (base->second == 0)
                return "l'indice della tipologia " + std::to_string(p.tol) +
                       " nel mese di aggiudicazione vale zero: non si può riportarlo "
                       "a 100";
            auto v = m.indici.find(p.tol);
            if (v == m.indici.end()) return manca_indice(p.tol, m.mese);
            contributo += v->second / base->second * 100 * p.peso;
        }
        somma += contributo;
    }
    CalcoloRevisione c;
    c.is_px = somma / static_cast<double>(mesi.size());
    c.is_mo = 100;
    c.coefficiente_pieno = (c.is_px - 100) / 100;
    // Rounding to six decimals first clears binary noise: 300.49999999999994 becomes 300.5 and
    // then 301, where flooring directly would give 300. Ties go upwards, so -300.5 becomes -300.
    const double r = std::round(c.coefficiente_pieno * 10000 * 1000000) / 1000000;
    c.coefficiente = std::floor(r + 0.5) / 10000;
    // Strict on the rounded value: exactly 3% does not cross the threshold. Beyond it only the
    // excess counts, so 0.08 leaves 0.05.
    if (c.coefficiente > kSoglia) {
        c.oltre_soglia = true;
        c.eccedenza = c.coefficiente - kSoglia;
    } else if (c.coefficiente < -kSoglia) {
        c.oltre_soglia = true;
        // Keeps the sign: -0.05 leaves -0.02, which makes the revision amount negative.
        c.eccedenza = c.coefficiente + kSoglia;
    }
    c.sal_contrattuale = sal_contrattuale;
    // With an excess of 0.05 on 100000, this is 0.9 * 100000 * 0.05 = 4500.
    c.sal_revisionale = round_importo(0.9 * sal_contrattuale * c.eccedenza, 2);
    return c;
}

// Each early return keeps the fields filled so far, so the weights can be present without a
// calculation. Callers must look at `ostacolo` before using `calcolo`.
Result<RevisioneSal> calcola_revisione_sal(sqlite3* conn, std::string_view project_id,
                                           std::string_view computo_id,
                                           const std::vector<std::string>& mesi,
                                           double sal_contrattuale,
                                           std::optional<ModoSicurezza> sicurezza, bool espungi4) {
    RevisioneSal out;
    out.mesi_rilevazione = mesi;
    db::Statement project = TRY(
        db::Statement::prepare(conn,
                               "SELECT mese_aggiudicazione, COALESCE(metodologia_revisione,'B') "
                               "FROM projects WHERE id=?1"));
    const auto [mese, metodologia] = TRY(db::query_first(
        project, {project_id},
        [](const db::Row& row) -> Result<std::pair<std::optional<std::string>, std::string>> {
            return std::pair{TRY(db::get_opt_text(row, 0)), TRY(db::get_text(row, 1))};
        }));
    // A null or invalid month becomes empty here and is reported only once the weights are ready.
    out.mese_base = mese && is_mese_valido(*mese) ? *mese : "";
    out.metodologia = metodologia;
    out.pesi = TRY(compute_pesi_tol(conn, computo_id, sicurezza));

    // An empty bill has nothing unclassified: it stops on "no category" below,
    // not on a claim that 0 rows for 0.00 euro lack one.
    if (out.pesi.voci_non_classificate > 0) {
        out.ostacolo = std::to_string(out.pesi.voci_non_classificate) + " lavorazioni per " +
                       due_decimali(out.pesi.totale_non_classificato) +
                       " euro non hanno una tipologia: l'art. 4 comma 3 lettera a) vuole "
                       "classificato l'importo complessivo dei lavori, e finché resta "
                       "qualcosa "
                       "fuori l'indice sintetico verrebbe fuori plausibile e falso";
        return out;
    }
    // Also protects the division that turns amounts into shares just below.
    if (out.pesi.totale_classificato <= 0 || out.pesi.pesi.empty()) {
        out.ostacolo = kNessunaTipologia;
        return out;
    }
    for (const PesoTol& p : out.pesi.pesi)
        out.pesi_usati.push_back(PesoUsato{p.tol, p.importo / out.pesi.totale_classificato});
    if (espungi4) {
        if (out.metodologia != "B") return fail(AppError::other(kSoloTabellaB));
        std::vector<PesoUsato> tenuti;
        double c = 0;
        for (const PesoUsato& p : out.pesi_usati) {
            // A share of exactly 4% stays. With 0.60, 0.37 and 0.03 the last is dropped and the
            // others are divided by 0.97, giving about 0.6186 and 0.3814, so they sum to 1 again
            // as the calculation requires.
            if (p.peso >= kSogliaEspunzione) {
                tenuti.push_back(p);
                c += p.peso;
            } else {
                out.tol_espunte.push_back(p.tol);
            }
        }
        // If every category is under 4% the list stays empty, and the calculation answers that
        // there is nothing to weigh.
        if (tenuti.empty() || c <= 0)
            tenuti.clear();
        else
            for (PesoUsato& p : tenuti) p.peso /= c;
        out.pesi_usati = std::move(tenuti);
    }
    if (out.mese_base.empty()) {
        out.ostacolo = kSenzaAggiudicazione;
        return out;
    }
    if (mesi.empty()) {
        out.ostacolo = kNessunMese;
        return out;
    }
    IndiciPerTol base = TRY(indici_del_mese(conn, out.mese_base));
    // Catches only a month with no indices at all; a single missing category is named later by the
    // calculation.
    if (base.empty()) {
        out.ostacolo = "in archivio non c'è nessun indice per il mese di aggiudicazione " +
                       out.mese_base + ": scaricali dal pannello degli indici";
        return out;
    }
    std::vector<MeseIndici> periodo;
    for (const std::string& m : mesi) {
        IndiciPerTol indici = TRY(indici_del_mese(conn, m));
        if (indici.empty()) {
            out.ostacolo = "in archivio non c'è nessun indice per il mese " + m +
                           ": l'ISTAT li pubblica circa sessanta giorni dopo la fine del mese";
            return out;
        }
        periodo.push_back(MeseIndici{m, std::move(indici)});
    }
    // Per-category means for the result only; the coefficient does not use them. They skip months
    // lacking the category, but the calculation refuses such a gap, so means that reach the result
    // cover every month.
    IndiciPerTol medie;
    for (const PesoUsato& p : out.pesi_usati) {
        double s = 0;
        int n = 0;
        for (const MeseIndici& m : periodo) {
            if (auto v = m.indici.find(p.tol); v != m.indici.end()) {
                s += v->second;
                ++n;
            }
        }
        if (n > 0) medie[p.tol] = s / n;
    }
    auto calcolo = calcola_coefficiente_revisione(out.pesi_usati, base, periodo, sal_contrattuale);
    if (auto* ragione = std::get_if<std::string>(&calcolo)) {
        out.ostacolo = std::move(*ragione);
        return out;
    }
    out.calcolo = std::get<CalcoloRevisione>(calcolo);
    // Moved only now because the calculation reads `base` by reference.
    out.indici_base = std::move(base);
    out.indici_periodo = std::move(medie);
    return out;
}

// `to_chars` writes no thousands separators, so the only point is the decimal one; with `n` at 0
// there is none and the text stays as is.
std::string format_virgola(double value, int n) {
    std::string text = decimali(value, n);
    if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
    return text;
}

// Takes a fraction, not a percentage: 0.0512 gives "5,1200%".
std::string format_percentuale(double fraction) {
    return format_virgola(fraction * 100, 4) + "%";
}
