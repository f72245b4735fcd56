// Storing an XPWE file as a new bill of quantities of a project.
//
// Owns: `EsitoImportXpwe`, `insert_computo_xpwe` and `calc_quantita_voce_xpwe`.
// Guarantees: (1) the file is read and mapped before the `Db` lock is taken; (2) the bill, its
// rows and their lines are written in one transaction: on any failure nothing of them remains;
// (3) rows carry plain values (no price-list link), in file order; (4) the avvisi are the
// reader's, unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app_error.h"
#include "db/db.h"
#include "xpwe/reader.h"

struct EsitoImportXpwe {
    std::string computo_id;
    std::string titolo;
    std::int64_t righe = 0;
    std::int64_t misure = 0;
    double importo = 0.0;  // the float sum of the rows' cent-rounded amounts
    std::vector<std::string> avvisi;
};

// The quantity an item is stored with: the unrounded sum of its lines' quantities when it has
// lines, else the quantity the file declares.
double calc_quantita_voce_xpwe(const XpweVoce& voce);

// Reads the XPWE file at `path` and stores it as a new bill of `project_id`, titled `titolo`
// (trimmed) or, when that is absent or blank, by the document's title. `progresso`, when given,
// hears about the reading and the writing of a large file. Failures: the reader's errors (nothing
// written), NotFound "progetto <id>", the Db error of any statement (everything rolled back).
Result<EsitoImportXpwe> insert_computo_xpwe(Db& db, std::string_view project_id,
                                            const std::filesystem::path& path,
                                            const std::optional<std::string>& titolo,
                                            ProgressoImport* progresso = nullptr);
