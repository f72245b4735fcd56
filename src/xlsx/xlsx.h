// The workbook writer under every XLSX export: a workbook on libxlsxwriter that is saved into
// memory, the three shared cell formats, clean cell texts and the writer's errors.
//
// Owns: `XlsxWorkbook`, `XlsxFormats`, `new_xlsx_workbook`, `create_xlsx_formats`,
// `save_xlsx_workbook`, `testo_xlsx`, `check_xlsx`, `write_text_xlsx` and `write_number_xlsx`.
// Guarantees: (1) Debian's libxlsxwriter writes only to a file, so the workbook is saved into a
// private temporary folder, read back and removed: the caller writes the bytes with
// `write_output_file`, and the target never sees a half-written workbook; (2) the save runs under
// the "C" numeric locale on its thread (the writer prints numbers with "%.16G", which would put
// decimal commas into the file under an Italian locale); (3) the temporary folder is removed on
// every path, saved or not.
#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"

// A workbook being filled; movable, not copyable. Its formats and worksheets belong to it.
struct XlsxWorkbook {
    lxw_workbook* wb = nullptr;
    std::filesystem::path dir;  // the private folder of the file the writer saves into

    XlsxWorkbook() = default;
    XlsxWorkbook(XlsxWorkbook&& other) noexcept;
    XlsxWorkbook& operator=(XlsxWorkbook&& other) noexcept;
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;
    ~XlsxWorkbook();
};

// The three formats every workbook takes its cells from: bold (bold font only), money
// ("#,##0.00 €" with a no-break space before the euro sign), number ("#,##0.00").
struct XlsxFormats {
    lxw_format* bold = nullptr;
    lxw_format* money = nullptr;
    lxw_format* number = nullptr;
};

// A new empty workbook. Failure (Other): "generazione xlsx: " and the cause.
Result<XlsxWorkbook> new_xlsx_workbook();

// The three shared formats, owned by the workbook.
XlsxFormats create_xlsx_formats(XlsxWorkbook& workbook);

// The bytes of the finished workbook; the workbook is consumed. Failure (Other): "generazione
// xlsx: " and the writer's message.
Result<std::string> save_xlsx_workbook(XlsxWorkbook&& workbook);

// A writer error as the export's failure: "generazione xlsx: " and the writer's message.
Status check_xlsx(lxw_error error);

// `text` as a cell may hold it: UTF-8 repaired and the characters XML 1.0 forbids dropped.
std::string testo_xlsx(std::string_view text);

// Writes `testo_xlsx(text)` / `value` into the 0-based cell (row, col) with `format` (may be
// null). Failure: the writer's error as `check_xlsx` words it.
Status write_text_xlsx(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col,
                       std::string_view text, lxw_format* format);
Status write_number_xlsx(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col, double value,
                         lxw_format* format);
