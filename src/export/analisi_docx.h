// One price analysis as a Word document, always in Italian: header, name and unit, note, the
// components with their amounts, the five totals of the analysed price and the signatures.
//
// Owns: `build_analisi_docx` and `export_analisi_docx`.
// Guarantees: the file is written whole by `write_output_file`, or the target is left as it was;
// nothing is registered (an analysis belongs to no project).
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_prezzari.h"

// The document's bytes. General expenses and profit are added unrounded: the printed price can
// differ by a cent from the analysed price of a bill row. Failure (Other): "generazione analisi
// prezzo: " and the packing's cause.
Result<std::string> build_analisi_docx(const Analisi& analisi,
                                       const std::vector<AnalisiComponente>& componenti);

// Loads the analysis `analisi_id` and writes it at `out_path`. Failures: NotFound "analisi
// <id>", Db, the packing's and the Io error of `write_output_file`.
Status export_analisi_docx(sqlite3* conn, std::string_view analisi_id,
                           const std::filesystem::path& out_path);
