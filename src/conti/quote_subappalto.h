// The subcontractors' quotas of a progress statement.
//
// Owns: `calc_quote_subappaltatori`, `load_subappalti_progetto`, and the two rules every view of a
// subcontract shares: the ground of direct payment (`motivo_diretto`) and the range of a stored
// quota (`quota_efficace`). Guarantees: (1) one entry per subcontract of the project, also for one
// that covers no row of the statement; (2) a share follows the quantities executed up to the
// statement (not the increase of its period) and is rounded row by row before summing; (3) rows
// typed inside the statement (no bill row) never count; (4) reads under the caller's hold of the
// `Db` lock, writes nothing, and runs no quota query for a project without subcontracts.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conti/dati_sal.h"
#include "db/records_vari.h"

// The dictionary key of the ground of direct payment: the first flag set, in the order of the
// law's letters a, b, c ("sub.diretto.a", "sub.diretto.b", "sub.diretto.c"); none when no flag
// is set.
std::optional<std::string> motivo_diretto(const Subappalto& subappalto);

// The subcontracts of `project_id` by position (equal positions in the database's order).
Result<std::vector<Subappalto>> load_subappalti_progetto(sqlite3* conn,
                                                         std::string_view project_id);

// A stored percentage as it counts: clamped to 0..100 (stored values need not lie in it).
double quota_efficace(double quota_pct);

// The quotas of the project `project_id`'s subcontracts on the statement rows `righe` (each row's
// amount is `importo_riga_sal`, by its own kind), sorted: direct payment
// first, then larger amount first, then name in byte order; ties keep the subcontracts' order by
// position. Each quota is net of the tender `ribasso` by the one rule (`calc_importi_lavori` on
// the quota's shares of the rows). Any database error ends it with that error.
Result<std::vector<QuotaSubappaltatore>> calc_quote_subappaltatori(
    sqlite3* conn, std::string_view project_id, std::span<const DatiSalRiga> righe,
    const Ribasso& ribasso);
