// The bill rows a progress statement copies: the snapshot of each row it starts from.
//
// Owns: `RigaPerSal` and `load_righe_per_sal`.
// Guarantees: rows come in the order of the caller's query; the first row that cannot be read
// ends the list with its Db error, and no partial list is returned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/rows.h"
#include "ipc/app_error.h"

// One bill row as a progress statement copies it.
struct RigaPerSal {
    std::string id;
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double prezzo_unitario = 0.0;  // INTEGER or REAL storage
    double qty = 0.0;              // INTEGER or REAL storage
    std::int64_t posizione = 0;
};

// Collects the rows of a running query that selects, in this order, `id`, `codice`,
// `descrizione`, `um`, `prezzo_unitario`, `qty` and `posizione` of `righe_computo`.
Result<std::vector<RigaPerSal>> load_righe_per_sal(db::Rows& rows);
