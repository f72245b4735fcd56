// The subcontractors' quotas of a progress statement.
//
// Owns: `calc_quote_subappaltatori`.
// Guarantees: (1) one entry per subcontract of the project, also for one that covers no row of
// the statement; (2) a share follows the quantities executed up to the statement (not the
// increase of its period) and is rounded row by row before summing; (3) rows typed inside the
// statement (no bill row) never count; (4) reads under the caller's hold of the `Db` lock,
// writes nothing, and runs no quota query for a project without subcontracts.
#pragma once

#include <sqlite3.h>

#include <span>
#include <string_view>
#include <vector>

#include "conti/dati_sal.h"

// The quotas of the project `project_id`'s subcontracts on the statement rows `righe`, sorted:
// direct payment first, then larger amount first, then name in byte order; ties keep the
// subcontracts' order by position. Any database error ends it with that error.
Result<std::vector<QuotaSubappaltatore>> calc_quote_subappaltatori(
    sqlite3* conn, std::string_view project_id, std::span<const DatiSalRiga> righe);
