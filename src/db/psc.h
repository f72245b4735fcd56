// The safety-plan data of a project as stored: one row of `psc`, made by the first save.
//
// Owns: `DatiPsc`, `load_dati_psc` and `save_dati_psc`.
// Guarantees: (1) a project without a row reads as the defaults (false, 0, 8, ""), whether or
// not the project exists; (2) a column of an unexpected type, or any other SQLite failure, is the
// Db error, never the defaults; (3) nothing here takes the `Db` lock: the caller holds it.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "core/app_error.h"

struct DatiPsc {
    bool piu_imprese = false;  // more than one firm on the site, even not at the same time
    double costo_orario = 0;   // average hourly labour cost, euro
    double ore_giorno = 8;     // hours of one working day
    std::string note;
};

Result<DatiPsc> load_dati_psc(sqlite3* conn, std::string_view project_id);

// Stores the four fields unchanged (no range check), replacing any earlier row. An unknown
// project is refused by the foreign key (the Db error) and nothing is written.
Status save_dati_psc(sqlite3* conn, std::string_view project_id, const DatiPsc& dati);
