// Storing an XPWE file as a new bill of quantities of a project.
//
// Owns: `EsitoImportXpwe`, `insert_computo_xpwe`, `calc_quantita_voce_xpwe` and
// `totale_computo_xpwe`.
// Guarantees: (1) the file is read, mapped and its figures checked before the `Db` lock is
// taken; (2) the bill, its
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

// The quantity an item is stored with: the exact decimal sum of its lines' partials (each at
// three decimals) when it has lines, else the quantity the file declares at three decimals.
double calc_quantita_voce_xpwe(const XpweVoce& voce);

// The bill's amount as the import stores it: the float sum of the rows' cent-rounded amounts
// (`calc_importo` of quantity and price). Each number of the file is bounded, but products and
// sums of them are not: a line's quantity, a row's quantity or amount that is not finite or beyond
// `kLimiteNumeroFile`, or a total beyond 2^53, refuses the file with Other "il file XPWE non è
// importabile: la voce <codice> (riga <n>) ha una quantità calcolata fuori dai limiti (<x>)"
// ("… un importo calcolato …", "… il totale del computo è fuori dai limiti (<x>)"), `n` the row's
// place among the file's bill rows from 1.
Result<double> totale_computo_xpwe(const XpweDocumento& doc);

// Reads the XPWE file at `path` and stores it as a new bill of `project_id`, titled `titolo`
// (trimmed) or, when that is absent or blank, by the document's title. `progresso`, when given,
// hears about the reading and the writing of a large file. Failures: the reader's errors and
// those of `totale_computo_xpwe` (nothing written), NotFound "progetto <id>", the Db error of any
// statement (everything rolled back).
Result<EsitoImportXpwe> insert_computo_xpwe(Db& db, std::string_view project_id,
                                            const std::filesystem::path& path,
                                            const std::optional<std::string>& titolo,
                                            ProgressoImport* progresso = nullptr);
