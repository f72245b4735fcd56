// The maintenance plan as stored: the project's introduction and its sheets.
//
// Owns: `SchedaManutenzioneTesti`, `SCHEDE_MANUTENZIONE_SELECT`, `read_premessa_manutenzione` and
// `collect_schede_manutenzione`.
// Guarantees: (1) texts come back exactly as stored (no trimming, no conversion of the
// introduction's HTML); (2) a project without an introduction row reads as "", while any SQLite
// failure is the Db error; (3) nothing here takes the `Db` lock: the caller holds it.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_vari.h"
#include "db/rows.h"

// The eight texts of a sheet, in column order: what the documents print of it, and what an update
// writes.
struct SchedaManutenzioneTesti {
    std::string elemento;
    std::string descrizione;
    std::string modalita_uso;
    std::string anomalie;
    std::string controlli;
    std::string freq_controlli;
    std::string interventi;
    std::string freq_interventi;
};

namespace db {

// The sheets of one project (parameter 1) in the plan's order.
inline constexpr std::string_view SCHEDE_MANUTENZIONE_SELECT =
    "SELECT * FROM manutenzione_schede WHERE project_id=?1 ORDER BY posizione";

// The stored introduction of `project_id`; "" when the project has none (or does not exist).
Result<std::string> read_premessa_manutenzione(sqlite3* conn, std::string_view project_id);

// Every remaining row of `rows` (a sheets query already bound) as a sheet, in query order; the
// first row that fails to step or map ends it with that error.
Result<std::vector<SchedaManutenzione>> collect_schede_manutenzione(Rows& rows);

// The sheets of `project_id` by position (empty for an unknown project).
Result<std::vector<SchedaManutenzione>> load_schede_manutenzione(sqlite3* conn,
                                                                 std::string_view project_id);

}  // namespace db
