// The report on the materials used, annex to an installer's declaration of conformity: every row
// of the bills in the quadro economico with a unit and a quantity, without prices, as Word and
// PDF/A documents.
//
// Owns: `MaterialeImpiegato`, `collect_materiali`, `build_relazione_materiali_docx`,
// `make_relazione_materiali_report` and the two exports.
// Guarantees: (1) safety rows, rows with a blank unit and rows of quantity 0 are left out; every
// other row is listed on its own, in the order of the bills and of their rows, never summed;
// (2) the exports only read the database, on the caller's locked connection; (3) files are
// written whole or not at all, and only a written file is registered.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/dati_computo.h"
#include "pdf/tabella.h"

// One listed row: code ("" without one), description, unit as stored, formatted quantity.
struct MaterialeImpiegato {
    std::string codice;
    std::string materiale;
    std::string um;
    std::string quantita;
};

std::vector<MaterialeImpiegato> collect_materiali(const DatiProgetto& dati);

// The Word document's bytes. Failure (Other): "generazione relazione materiali: " and the cause.
Result<std::string> build_relazione_materiali_docx(const DatiProgetto& dati);

// What the table report prints for the PDF document.
TabellaReport make_relazione_materiali_report(const DatiProgetto& dati);

// Load, build, write at `out_path` and register as "Relazione sui materiali impiegati".
// Failures: the loader's (NotFound "progetto <id>", Db), the builder's, the Io error of the write
// and those of `render_tabella_pdf`; nothing is registered then.
Status export_relazione_materiali_docx(sqlite3* conn, std::string_view project_id,
                                       const std::filesystem::path& out_path);
Status export_relazione_materiali_pdf(sqlite3* conn, std::string_view project_id,
                                      const std::filesystem::path& out_path);
