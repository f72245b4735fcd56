// The bill of quantities as a Word document: header, title, the eight-column table of its rows,
// the totals with VAT by rate and split payment, the signatures.
//
// Owns: `make_tabella_computo_docx`, `build_computo_docx` and `export_computo_docx`.
// Guarantees: the file is written whole by `write_output_file`, or the target is left as it was.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "docx/docx.h"
#include "export/dati_computo.h"
#include "i18n/lingua.h"

// The rows table of a bill, shared with the project document: the bold heading row (the last
// three headings right-aligned) and one row per printed row, 9 pt, grid 1150, 1050, 3500, 1250,
// 650, 900, 1200, 1300. With `per_capitoli`, a bill with chapters lists them as its editor groups
// them, each closed by a bold row "Totale capitolo «…»" with its subtotal; without, the rows
// come in row order (the project document).
DocxTable make_tabella_computo_docx(const std::vector<RigaStampa>& righe, Lingua lingua,
                                    bool per_capitoli);

// After a bill with chapters: an empty paragraph, the heading "Riepilogo per capitoli" and a
// table of each chapter's name, subtotal and share of the works. Nothing for a bill without.
void add_riepilogo_capitoli_docx(DocxDocument& doc, const std::vector<RigaStampa>& righe,
                                 Lingua lingua);

// The document's bytes. Failure (Other): "generazione docx: " and the packing's cause.
Result<std::string> build_computo_docx(const DatiComputoDoc& dati);

// Loads the bill `computo_id` and writes it at `out_path`. Failures: the loader's, the packing's
// and the Io error of `write_output_file`.
Status export_computo_docx(sqlite3* conn, std::string_view computo_id,
                           const std::filesystem::path& out_path);
