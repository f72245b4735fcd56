// The legal time limits that fall due across the open projects, recomputed at every call from
// the certificates and the works-direction acts; nothing is stored.
//
// Owns: `Scadenza`, `make_scadenza` and `scadenze_prossime`.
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

struct Scadenza {
    std::string project_id;
    std::string progetto;
    std::string chiave;        // dictionary key of the kind, "scad.*"
    std::string norma;         // the legal reference, a fixed Italian text
    std::string quando;        // due day, YYYY-MM-DD
    std::int64_t mancano = 0;  // due day minus today: negative when overdue
};

// One deadline of kind `chiave`/`norma` for a project, due `offset` days after `base`; none when
// `base` is absent, blank or not a usable date, or when the due day is not usable.
std::optional<Scadenza> make_scadenza(std::string_view project_id, std::string_view progetto,
                                      std::string_view chiave, std::string_view norma,
                                      const std::optional<std::string>& base, std::int64_t offset,
                                      std::int64_t oggi);

// The deadlines of the projects that are not archived due at most `preavviso` days after `oggi`
// (a local day number), overdue ones included, in the order of guarantee (2).
Result<std::vector<Scadenza>> scadenze_prossime(sqlite3* conn, std::int64_t preavviso,
                                                std::int64_t oggi);
