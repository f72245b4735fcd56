// The legal time limits that fall due across the open projects, recomputed at every call from
// the certificates and the works-direction acts; nothing is stored.
//
// Owns: `Scadenza` and `scadenze_prossime`.
// Guarantees: (1) a base date that is missing, blank, not a date or outside the usable years
// only removes the deadline it would give, and so does a due day outside the usable years (a
// contract period of 2^63 - 1 days included); (2) the list keeps every deadline due within the
// notice window and every overdue one, sorted by days left, then by project name compared byte
// by byte, equal entries in the order they were produced (certificates before acts, rows in
// the database's order); (3) a database failure is the Db error and no partial list.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

struct ProgettoScadenze {
    std::string id;
    std::string nome;
};

struct Scadenza {
    std::size_t progetto = 0;  // index in `ElencoScadenze::progetti`
    std::string_view chiave;   // dictionary key of the kind, "scad.*" (a static text)
    std::string_view norma;    // the legal reference, a fixed Italian text (static)
    std::int64_t giorno = 0;   // the due day, a local day number
    std::int64_t mancano = 0;  // due day minus today: negative when overdue
};

// The deadlines in their order, each naming its project by index: a project is written once
// however many deadlines it has.
struct ElencoScadenze {
    std::vector<ProgettoScadenze> progetti;
    std::vector<Scadenza> voci;
};

// The deadlines of the projects that are not archived due at most `preavviso` days after `oggi`
// (a local day number), overdue ones included, in the order of guarantee (2).
Result<ElencoScadenze> scadenze_prossime(sqlite3* conn, std::int64_t preavviso, std::int64_t oggi);
