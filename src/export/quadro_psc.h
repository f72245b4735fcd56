// The safety-plan summary of a project: the works on site on the same days over the schedules
// of all its bills, the busiest day, the labour and safety costs of the bills in the quadro
// economico, the presumed man-days and the preliminary-notification verdict.
//
// Owns: `InterferenzaPsc`, `QuadroPsc`, `compute_quadro_psc` and `data_iso_psc`.
// Guarantees: (1) reads only, on the caller's locked connection; (2) every bill of the project
// takes part in the pairs and the busiest day, only the bills in the quadro economico in the
// costs; (3) a schedule that cannot be read is the error of the whole summary, never a shorter
// list of pairs (a schedule whose links are broken is no error: it has no dated works); (4) an
// unknown project is NotFound "progetto <id>".
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "crono/interferenze.h"
#include "db/psc.h"

// One pair of works on site on the same days: the positions of its "a" and "b" works in
// `QuadroPsc::lavorazioni`, its first and last common day and their count. Pairs refer to the
// works rather than copy their texts: a project of a thousand overlapping works has half a
// million pairs.
using InterferenzaPsc = CoppiaInterferenza;

struct QuadroPsc {
    std::vector<LavorazioneDatata> lavorazioni;  // every dated work, bill by bill
    std::vector<InterferenzaPsc> interferenze;
    std::int64_t lavorazioni_con_date = 0;
    std::optional<std::string> giorno_peggiore;  // ISO date
    std::int64_t lavorazioni_quel_giorno = 0;
    double manodopera = 0;                // euro, 2 decimals
    std::optional<double> uomini_giorno;  // 1 decimal
    std::string notifica;                 // "psc.notifica.a", ".c" or ".no"
    double costi_sicurezza = 0;           // euro, 2 decimals
};

// The man-days at or above which a single firm's site must be notified.
inline constexpr double kSogliaUominiGiorno = 200.0;

// The summary from the stored data, the bills' schedules and the bills of the quadro economico.
Result<QuadroPsc> compute_quadro_psc(sqlite3* conn, std::string_view project_id);

// The ISO date ("YYYY-MM-DD") of a day number of the summary.
std::string data_iso_psc(std::int64_t giorno);
