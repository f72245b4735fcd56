// Sharing one condominium expense among the units of its project, in whole cents.
//
// Owns: `CriterioRiparto` with its fixed texts, `parse_criterio`, `RigaRiparto` and its reader
// `load_righe_riparto`, `UnitaRiparto`, `QuotaRiparto`, `CalcoloRiparto`, the pure sharing
// `share_riparto` and `compute_riparto`, which loads a riparto and shares it.
// Guarantees: (1) whenever a share is listed, the listed shares add up to the expense rounded to
// cents, to the cent (`totale` = `spesa`): the leftover cents of the truncated shares go one by
// one to the largest fractional parts, ties to the unit that comes first, and a surplus (only
// floating-point error could make one) is taken back from the smallest fractional parts;
// (2) a negative figure counts as 0 in every weight, so no served unit carries a negative share
// that would be left off the list; the thousandths sum and its warning still use the stored
// figures; (3) warnings are dictionary keys, at most three, in the order thousandths, partial
// service, then the criterion's own; (4) nothing here writes to the database: `compute_riparto`
// only reads, under the caller's hold of the `Db` lock, and returns nothing partial.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/read_memo.h"
#include "db/records_vari.h"
#include "db/statement_cache.h"

// The four sharing rules of the civil code, in their stored order.
enum class CriterioRiparto { Millesimi, Uso, Scale, Lastrico };

// The fixed texts of a criterion: the stored name, the dictionary key of its label, the article
// (never translated) and the warning given when the criterion cannot be applied.
struct CriterioTesti {
    std::string_view nome;
    std::string_view chiave;
    std::string_view norma;
    std::string_view avviso;
};

const CriterioTesti& criterio_testi(CriterioRiparto criterio);

// Exactly "uso", "scale" or "lastrico" (case-sensitive, untrimmed) give their criterion; every
// other text, "" and "Millesimi" included, gives the property thousandths.
CriterioRiparto parse_criterio(std::string_view text);

// One exception row of a riparto: a unit left out of the expense, or holding the exclusive use
// of the roof terrace. A unit without a row pays and has no exclusive use.
struct RigaRiparto {
    std::string unita_id;
    bool serve = true;
    bool uso_esclusivo = false;
};

// The exception rows of `riparto_id`, in the order the database gives them.
Result<std::vector<RigaRiparto>> load_righe_riparto(sqlite3* conn, std::string_view riparto_id);

// A unit as the sharing sees it: its stored figures and the two facts of its exception row.
struct UnitaRiparto {
    std::string id;
    std::string nome;
    std::string proprietario;
    double millesimi = 0.0;
    double millesimi_uso = 0.0;
    double altezza = 0.0;
    bool serve = true;
    bool uso_esclusivo = false;
};

// The share of one paying unit.
struct QuotaRiparto {
    std::string unita_id;
    std::string nome;
    std::string proprietario;
    double base = 0.0;         // the thousandths by which the unit pays
    double importo = 0.0;      // euro, whole cents
    bool arrotondata = false;  // the unit received at least one leftover cent
};

struct CalcoloRiparto {
    std::string id;
    std::string titolo;
    std::string criterio;
    std::string criterio_chiave;
    std::string norma;
    double spesa = 0.0;  // the stored expense rounded to cents
    std::vector<QuotaRiparto> quote;
    double totale = 0.0;
    std::int64_t centesimi_distribuiti = 0;
    double somma_millesimi = 0.0;
    std::int64_t escluse = 0;
    std::vector<std::string> avvisi;
};

// Shares `riparto` among `unita` (in list order). No I/O, no failure: a criterion that cannot be
// applied, no unit or no weight gives no share and the criterion's warning.
CalcoloRiparto share_riparto(const Riparto& riparto, std::span<const UnitaRiparto> unita);

// Reads the riparto `riparto_id`, its project's units by position and its exception rows, and
// shares it, all in one read transaction when the caller has none open. The riparto and its
// exception rows are read afresh on every call; the project's units are read afresh unless
// `memo` kept them and the database has provably not changed since (see db/read_memo.h), which
// gives the same units. Prepared statements come from `statements`.
// An unknown id is the Db error "Query returned no rows"; any failing read or badly typed
// column is the Db error, with no partial result.
Result<CalcoloRiparto> compute_riparto(sqlite3* conn, db::StatementCache& statements,
                                       db::ReadMemo& memo, std::string_view riparto_id);
