// The tax-deduction summary of a project: the expense of its bills in the quadro economico, the
// part within the cap, the deduction and its yearly instalments, and where the prices come from.
//
// Owns: `QuadroDetrazione` and `compute_quadro_detrazione`.
// Guarantees: (1) reads only, on the caller's locked connection; (2) computed from the project's
// stored values (or the defaults), never from the program's presets; (3) the instalments add up
// exactly to the deduction, the last one carrying the leftover cents; (4) an unknown project is
// NotFound "progetto <id>".
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

// One bill the summary counts: every bill of the project in the quadro economico, so the user
// sees which bills are taken as works.
struct ComputoDetratto {
    std::string titolo;
    double importo = 0;  // the bill's taxable amount, in cents
};

struct QuadroDetrazione {
    double spesa = 0;
    double imponibile = 0;
    double iva = 0;
    double massimale = 0;  // 0: no cap
    double ammissibile = 0;
    double eccedenza = 0;
    double aliquota = 0;  // the stored rate, unchanged
    double detrazione = 0;
    std::int64_t rate = 1;
    double rata = 0;
    double ultima_rata = 0;
    std::vector<std::string> prezzari;  // distinct trimmed sources, first seen first
    std::int64_t righe_con_fonte = 0;
    std::int64_t righe_senza_fonte = 0;
    double importo_senza_fonte = 0;
    std::int64_t anno_dei_valori = 0;
    std::vector<ComputoDetratto> computi;  // in the order of the bills
};

Result<QuadroDetrazione> compute_quadro_detrazione(sqlite3* conn, std::string_view project_id);
