// The bill of quantities as a workbook, and the computo sheet block that the project and
// measurements-book workbooks reuse.
//
// Owns: `set_colonne_computo_xlsx`, `write_foglio_computo_xlsx`, `build_computo_xlsx` and
// `export_computo_xlsx`.
// Guarantees: (1) no cell holds a formula: sums and VAT are the program's, written as numbers;
// (2) the file is written whole by `write_output_file`, or the target is left as it was.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/dati_computo.h"
#include "i18n/lingua.h"
#include "xlsx/xlsx.h"

// Widths of columns A to H: 22, 14, 62, 24, 9, 10, 14, 15 (a refused width is ignored).
void set_colonne_computo_xlsx(lxw_worksheet* sheet);

// Writes from the 0-based row `start` down: the title (bold), the eight headings, one line per
// row, "Imponibile" with the sum of the row amounts; freezes the panes under the headings.
// Answers the row after the taxable amount, or the writer's error ("generazione xlsx: ...").
Result<std::uint32_t> write_foglio_computo_xlsx(XlsxWorkbook& workbook, lxw_worksheet* sheet,
                                                std::string_view title,
                                                const std::vector<RigaStampa>& rows,
                                                const XlsxFormats& formats, std::uint32_t start,
                                                Lingua lingua);

// The workbook's bytes. Failure (Other): "generazione xlsx: " and the writer's message.
Result<std::string> build_computo_xlsx(const DatiComputoDoc& dati);

// Loads the bill `computo_id` and writes its workbook at `out_path`.
Status export_computo_xlsx(sqlite3* conn, std::string_view computo_id,
                           const std::filesystem::path& out_path);
