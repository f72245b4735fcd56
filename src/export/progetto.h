// The whole project's bills of quantities in one document: every bill in the quadro economico
// with its rows table and taxable amount, then the summary with the project's taxable amount,
// its VAT and the project total; as a Word document and as a workbook.
//
// Owns: `RiepilogoProgetto`, `riepilogo_progetto`, `build_project_docx`, `export_project_docx`,
// `build_project_xlsx`, `export_project_xlsx`, `write_project_pdf` and `export_project_pdf`.
// Guarantees: (1) one set of figures for the three documents: the summary of
// `riepilogo_progetto`, its VAT `sum_iva_progetto` taken per rate as a bill's; (2) every
// sheet of the workbook has a name of its own (`nome_foglio_xlsx`), the summary last; (3) the
// file is written whole by `write_output_file`, or the target is left as it was; neither
// document is registered.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "export/dati_computo.h"

// The figures of the summary, alike in every form of the project's bill.
struct RiepilogoProgetto {
    std::vector<std::pair<std::string, double>> computi;  // title, taxable amount (not rounded)
    double imponibile = 0;                                // not rounded
    double iva = 0;     // `sum_iva_progetto`: per rate on the rate's taxable amount
    double totale = 0;  // rounded to cents; without VAT under split payment
    // The labour and the safety costs of all the bills, each bill's as its own papers print them
    // (`quote_lavori_righe`), summed.
    QuoteLavori quote;
};
RiepilogoProgetto riepilogo_progetto(const DatiProgetto& dati);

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

// Draws the PDF/A bill of the project: the header block, every bill titled with its rows table,
// then the works total, the VAT and the total of `riepilogo_progetto`. Not registered.
// Failures: the font error and those of `finish_pdf`.
Status write_project_pdf(const DatiProgetto& dati, const std::filesystem::path& out_path);

// Loads the project `project_id` and writes its PDF bill at `out_path`.
Status export_project_pdf(sqlite3* conn, std::string_view project_id,
                          const std::filesystem::path& out_path);
