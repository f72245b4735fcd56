// The printed comparison of two bills of quantities, item by item, and its two documents.
//
// Owns: `VoceRaffronto`, `DatiRaffronto`, `load_dati_raffronto`, `write_raffronti_pdf` and
// `export_raffronti_docx`.
// Guarantees: (1) items are keyed by the code as stored, else the description as stored, and
// listed in the byte order of their keys; (2) every item's and every total's amount is rounded to
// cents before a difference is taken, so items that are the same in another row order print
// "0,00"; (3) numbers, the totals' labels and the cells are Italian in every language: only the
// title and the headings follow the document language; (4) nothing here locks the `Db`, writes
// the database or registers a document; each file is written whole or the target is left as it
// was.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_progetti.h"
#include "export/riga_totale.h"

// One item of the two bills: its description and the sums of each side.
struct VoceRaffronto {
    std::string descrizione;
    double qta_a = 0;
    double importo_a = 0;
    double qta_b = 0;
    double importo_b = 0;
};

// The comparison ready to print: the project of bill A, "A / B", seven texts per item and the
// three totals.
struct DatiRaffronto {
    Project project;
    std::string sottotitolo;
    std::vector<std::vector<std::string>> righe;
    std::vector<RigaTotale> totali;
};

// Bill A, then bill B (of any project), then A's project. Failures: the not-found errors of the
// loads ("computo " / "progetto " and the id), the database error of a query.
Result<DatiRaffronto> load_dati_raffronto(sqlite3* conn, std::string_view computo_a,
                                          std::string_view computo_b);

// The comparison as a PDF/A table report / a Word document at `out_path`.
Status write_raffronti_pdf(sqlite3* conn, std::string_view computo_a, std::string_view computo_b,
                           const std::filesystem::path& out_path);
Status export_raffronti_docx(sqlite3* conn, std::string_view computo_a, std::string_view computo_b,
                             const std::filesystem::path& out_path);
