// The price revision of one progress statement by the method of Tabella B.
//
// Owns: `CalcoloRevisione`, `RevisioneSal`, `calcola_coefficiente_revisione`,
// `calcola_revisione_sal`, `format_virgola` and `format_percentuale`.
// Guarantees: (1) a reason the user can remove (unclassified rows, no month of
// award, months or indices missing) is an obstacle, never an error: errors are
// database failures and the 4 % exclusion asked on a project not on Tabella B;
// (2) the floating-point steps run in one fixed order (v ÷ base × 100 × w left
// to right, the two-step rounding of the coefficient, 0.9 × sal × excess), so a
// result can be recomputed bit for bit; (3) nothing is stored. The caller holds
// the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/app_error.h"
#include "revisione/pesi_tol.h"

struct CalcoloRevisione {
    double is_mo = 100;
    double is_px = 0;
    double coefficiente_pieno = 0;
    double coefficiente = 0;  // four decimals
    bool oltre_soglia = false;
    double eccedenza = 0;
    double sal_contrattuale = 0;
    double sal_revisionale = 0;  // cents
};

// A weight as a fraction of the classified total.
struct PesoUsato {
    std::uint8_t tol = 0;
    double peso = 0;
};

// Index values by category.
using IndiciPerTol = std::map<std::uint8_t, double>;

struct RevisioneSal {
    std::optional<CalcoloRevisione> calcolo;
    std::optional<std::string> ostacolo;
    std::string mese_base;  // the month of award when valid, else ""
    std::vector<std::string> mesi_rilevazione;
    PesiTol pesi;
    std::vector<std::uint8_t> tol_espunte;
    // Kept for the revision documents, not sent to the page.
    std::string metodologia;
    std::vector<PesoUsato> pesi_usati;
    IndiciPerTol indici_base;
    IndiciPerTol indici_periodo;
};

// One month of rilevazione: its text and its indices.
struct MeseIndici {
    std::string mese;
    IndiciPerTol indici;
};

// The coefficient proper over `mesi` (never empty), or the text of the reason
// it cannot be made (no weights, weights not adding up, a missing index, a zero
// base index).
std::variant<CalcoloRevisione, std::string> calcola_coefficiente_revisione(
    const std::vector<PesoUsato>& pesi_usati, const IndiciPerTol& indici_base,
    const std::vector<MeseIndici>& mesi, double sal_contrattuale);

// The whole revision of a statement of `computo_id` in project `project_id`.
// Errors: the database's (a project that does not exist included) and, with
// `espungi4` on a project not on Tabella B, the Other error that says the
// exclusion needs Tabella B.
Result<RevisioneSal> calcola_revisione_sal(sqlite3* conn, std::string_view project_id,
                                           std::string_view computo_id,
                                           const std::vector<std::string>& mesi,
                                           double sal_contrattuale,
                                           std::optional<ModoSicurezza> sicurezza, bool espungi4);

// `value` with exactly `decimali` decimals, a decimal comma, no grouping and a leading "-" when
// negative (101.3 with 2 gives "101,30"): the fixed Italian form of the revision documents.
std::string format_virgola(double value, int decimali);

// A weight as the documents print it: fraction × 100 with four decimals, a
// comma, then "%" (0.1234567 gives "12,3457%").
std::string format_percentuale(double fraction);
