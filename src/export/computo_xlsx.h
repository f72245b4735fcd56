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
#include "export/numeri.h"
#include "i18n/lingua.h"
#include "xlsx/xlsx.h"

// The cell format that shows `x` as the papers print it as `cifra` (a quantity, a percentage):
// its own decimals, grouped when the papers group it.
lxw_format* formato_cifra_xlsx(const XlsxFormats& formats, Cifra cifra, double x);

// Writes the quantity `x` at zero-based (`row`, `col`) as the papers print and price it: its
// value taken at three decimals (`arrotonda_quantita`), shown with its own decimals.
Status write_xlsx_quantita(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col, double x,
                           const XlsxFormats& formats);

// Writes the amount `x` at zero-based (`row`, `col`) as the papers print it: rounded to cents
// (`round_importo`), so that a sum of amounts carries no binary residue (7250.260000000001) into
// the cell, in the money format.
Status write_xlsx_importo(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col, double x,
                          const XlsxFormats& formats);

// Widths of columns A to I: 22, 14, 62, 24, 9, 10, 14, 15 and 12 for the chapters' shares (a
// refused width is ignored).
void set_colonne_computo_xlsx(lxw_worksheet* sheet);

// Writes from the 0-based row `start` down: the title (bold), the eight headings, one line per
// row, "Imponibile" with the sum of the row amounts; freezes the panes under the headings. With
// `per_capitoli`, a bill with chapters lists them as its editor groups them, each closed by
// "Totale capitolo «…»" and its subtotal, and puts the summary by chapter (name, subtotal, share
// of the works in column I) before "Imponibile", after an empty line and with one after it;
// without, the rows come in row order (the project workbook).
// Answers the row after the taxable amount, or the writer's error ("generazione xlsx: ...").
Result<std::uint32_t> write_foglio_computo_xlsx(XlsxWorkbook& workbook, lxw_worksheet* sheet,
                                                std::string_view title,
                                                const std::vector<RigaStampa>& rows,
                                                const XlsxFormats& formats, std::uint32_t start,
                                                Lingua lingua, bool per_capitoli);

// The workbook's bytes. Failure (Other): "generazione xlsx: " and the writer's message.
Result<std::string> build_computo_xlsx(const DatiComputoDoc& dati);

// Loads the bill `computo_id` and writes its workbook at `out_path`.
Status export_computo_xlsx(sqlite3* conn, std::string_view computo_id,
                           const std::filesystem::path& out_path);
