// Quotes and their items as stored, for the commands that edit them and the printed quote.
//
// Owns: `load_preventivo` and `load_preventivo_voci`.
// Guarantees: (1) a quote that does not exist is NotFound "preventivo " followed by the id as
// given; every other failure is the Db error; (2) items come in their stored order (position);
// (3) nothing here takes the `Db` lock: the caller holds it.
#pragma once

#include <sqlite3.h>

#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_vari.h"

namespace db {

// The quote `id`.
Result<Preventivo> load_preventivo(sqlite3* conn, std::string_view id);

// The items of the quote `preventivo_id` by position; empty for a quote without items or unknown.
Result<std::vector<PreventivoVoce>> load_preventivo_voci(sqlite3* conn,
                                                         std::string_view preventivo_id);

}  // namespace db
