// A price list installed from the catalogue: stored with its catalogue columns, replacing the
// older revisions of the same edition.
//
// Owns: `installa_prezzario`.
// Guarantees: (1) one transaction holds the new list with its items and catalogue columns, the
// removal of every other list of the same `listino_id` and `edizione` whose revision (absent
// counting as 1) is not above the new one, and, for each project that had chosen a removed list,
// the new list at the same `ordine`; a failure leaves the database as it was; (2) the search
// table is built after the commit, its failure written to standard error. The caller holds the
// `Db` lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/app_error.h"
#include "db/records_prezzari.h"

namespace db {

struct ListinoCatalogo {
    std::string listino_id;
    std::string edizione;
    std::optional<std::uint32_t> revisione;
    bool editable = false;
};

Result<Prezzario> installa_prezzario(sqlite3* conn, const ListinoCatalogo& listino,
                                     const PrezzarioMeta& meta,
                                     std::span<const VoceImportata> items);

}  // namespace db
