// The price lists of a project whose validity has ended, by the general rule of regional price
// lists (valid until 31 December of their year, usable six more months for projects approved by
// then) or by the extension recorded on the list.
//
// Owns: `PrezzarioNonValido` and `prezzari_non_validi`.
// Guarantees: (1) only the project's lists with a year are looked at, in the order year, then
// name; (2) an extension counts only when it is a usable day later than 31 December of the
// list's year, and then the last day of use is six calendar months after it; (3) a general-rule
// or extended date that is not a usable day never comes, so a list whose year gives no usable
// 31 December is never reported; (4) the reported dates are always the general-rule ones of the
// list's year; (5) a database failure is the Db error and no partial list.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

struct PrezzarioNonValido {
    std::string nome;
    std::int64_t anno = 0;
    std::string stato;             // "transitorio" or "scaduto"
    std::string fine_validita;     // "<anno>-12-31"
    std::string ultimo_uso;        // "<anno + 1>-06-30"
    bool ultima_edizione = false;  // no list of the same region, anywhere, has a later year
};

// The lists chosen for `project_id` that are no longer valid on `oggi` (a local day number);
// an unknown project has none.
Result<std::vector<PrezzarioNonValido>> prezzari_non_validi(sqlite3* conn,
                                                            std::string_view project_id,
                                                            std::int64_t oggi);
