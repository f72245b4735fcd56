// The whole project's bills of quantities in one document: every bill in the quadro economico
// with its rows table and taxable amount, then the summary with the project's taxable amount,
// its VAT and the project total; as a Word document and as a workbook.
//
// Owns: `build_project_docx`, `export_project_docx`, `build_project_xlsx` and
// `export_project_xlsx`.
// Guarantees: (1) the VAT is `sum_iva_progetto`, taken row by row, in both documents; (2) every
// sheet of the workbook has a name of its own (`nome_foglio_xlsx`), the summary last; (3) the
// file is written whole by `write_output_file`, or the target is left as it was; neither
// document is registered.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "export/dati_computo.h"

// The Word document's bytes. Failure (Other): "generazione docx progetto: " and the cause.
Result<std::string> build_project_docx(const DatiProgetto& dati);

// Loads the project `project_id` and writes its Word document at `out_path`.
Status export_project_docx(sqlite3* conn, std::string_view project_id,
                           const std::filesystem::path& out_path);

// The workbook's bytes. Failure (Other): "generazione xlsx: " and the writer's message.
Result<std::string> build_project_xlsx(const DatiProgetto& dati);

// Loads the project `project_id` and writes its workbook at `out_path`.
Status export_project_xlsx(sqlite3* conn, std::string_view project_id,
                           const std::filesystem::path& out_path);
