// The summary beside each subcontract of a project: the amount entrusted, the part to be paid
// without discount, the ground of direct payment and the notice the contracting authority had.
//
// Owns: `QuadroSubappalto`, `quadro_subappalti`.
// Guarantees: (1) one entry per subcontract of the project, in position order, also for one
// without rows; (2) each row's entrusted share is rounded to cents before summing, and the part
// without discount is the sum of the two rounded parts; (3) a quota or labour share outside
// 0..100 counts clamped to it; (4) a missing or invalid date gives no notice period and never an
// error; (5) the entrusted shares under the project's tender discount are taken by the one rule
// (`calc_importi_lavori`), as a statement's subcontractor quota is; (6) reads under the caller's
// hold of the `Db` lock, writes nothing, returns nothing partial.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conti/ribasso.h"
#include "core/app_error.h"

struct QuadroSubappalto {
    std::string id;
    std::string subappaltatore;
    std::int64_t voci = 0;  // rows entrusted
    double affidato = 0.0;
    double sicurezza = 0.0;
    double manodopera = 0.0;
    double senza_ribasso = 0.0;
    std::string diretto;                    // dictionary key of the ground of direct payment, or ""
    std::optional<std::int64_t> preavviso;  // days from sending to the start of work
    bool preavviso_corto = false;           // fewer than twenty days
    Ribasso ribasso;                        // the project's tender discount
    ImportiLavori importi;                  // the entrusted shares under it
};

// The notice the law asks for between sending the subcontract and the start of work, in days.
inline constexpr std::int64_t kPreavvisoMinimo = 20;

// The summary of every subcontract of `project_id`; [] for a project without any (or unknown).
// Needs the SQL function `imp`. Failure: the Db error of any read.
Result<std::vector<QuadroSubappalto>> quadro_subappalti(sqlite3* conn, std::string_view project_id);
