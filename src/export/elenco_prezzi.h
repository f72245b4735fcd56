// The project's price list (elenco prezzi unitari): every distinct item of the bills in the
// quadro economico, once, in the order it first occurs.
//
// Owns: the item selection shared by the price-list documents, the DOCX and the PDF document.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/dati_computo.h"

// The rows that make the list: walking the bills and their rows in order, a row is kept when
// its code (empty when absent), description, unit (empty when absent) and unit price (shortest
// decimal form) were not seen before. The pointers point into `dati`.
std::vector<const RigaStampa*> select_voci_elenco(const DatiProgetto& dati);

// Loads the project and writes its price list as a PDF/A file at `out_path`: code, description,
// unit and unit price with Italian separators whatever the document language. Failures: the
// loader's (NotFound "progetto <id>", Db) and those of `render_tabella_pdf`.
Status export_elenco_prezzi_pdf(sqlite3* conn, std::string_view project_id,
                                const std::filesystem::path& out_path);

// The Word document's bytes: the header block titled "ELENCO PREZZI UNITARI", then one table of
// code, description, unit and unit price (in the document language) on the grid 1400, 5600, 800,
// 1700. Failure (Other): "generazione elenco prezzi: " and the packing's cause.
Result<std::string> build_elenco_prezzi_docx(const DatiProgetto& dati);

// Loads the project and writes its price list as a Word document at `out_path`. Failures: the
// loader's, the builder's and the Io error of `write_output_file`.
Status export_elenco_prezzi_docx(sqlite3* conn, std::string_view project_id,
                                 const std::filesystem::path& out_path);
