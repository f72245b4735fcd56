// The workbook writer under every XLSX export: a workbook on libxlsxwriter that is saved into
// memory, the three shared cell formats, clean cell texts and the writer's errors.
//
// Owns: `XlsxWorkbook`, `XlsxFormats`, `new_xlsx_workbook`, `create_xlsx_formats`,
// `save_xlsx_workbook`, `testo_xlsx`, `check_xlsx`, `aggiungi_foglio_xlsx`, `write_xlsx_text` and
// `write_xlsx_number`.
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

// The formats every workbook takes its cells from: bold (bold font only), money ("#,##0.00 €"
// with a no-break space before the euro sign), number ("#,##0.00"), a unit price as the
// documents print it, two decimals or as many as it has up to four ("#,##0.00## €"), a
// measurement factor or partial, two decimals or three ("0.00#"), and a figure with exactly 0 to
// 3 decimals, grouped ("#,##0", "#,##0.0", "#,##0.00", "#,##0.000") or not ("0" to "0.000"):
// a spreadsheet format cannot drop the decimal mark of a whole number, so a quantity or a
// percentage takes the one of its own decimals.
struct XlsxFormats {
    lxw_format* bold = nullptr;
    lxw_format* money = nullptr;
    lxw_format* number = nullptr;
    lxw_format* prezzo = nullptr;
    lxw_format* misura = nullptr;
    lxw_format* eseguito = nullptr;  // a lump-sum row's executed percentage: "0.00##"
    lxw_format* decimali[4] = {};
    lxw_format* decimali_semplici[4] = {};
};

// A new empty workbook. Failure (Other): "generazione xlsx: " and the cause.
Result<XlsxWorkbook> new_xlsx_workbook();

// The shared formats, owned by the workbook.
XlsxFormats create_xlsx_formats(XlsxWorkbook& workbook);

// The bytes of the finished workbook; the workbook is consumed. Failure (Other): "generazione
// xlsx: " and the writer's message.
Result<std::string> save_xlsx_workbook(XlsxWorkbook&& workbook);

// A writer error as the export's failure: "generazione xlsx: " and the writer's message.
Status check_xlsx(lxw_error error);

// Writes `text` (cleaned by `testo_xlsx`) or `value` into the cell at zero-based (`row`, `col`)
// with `format` (null for none). Failure (Other): "generazione xlsx: " and the writer's message.
Status write_xlsx_text(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col,
                       std::string_view text, lxw_format* format);
Status write_xlsx_number(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col, double value,
                         lxw_format* format);

// `text` as a cell may hold it: UTF-8 repaired and the characters XML 1.0 forbids dropped.
std::string testo_xlsx(std::string_view text);

// A new worksheet named `nome` (made clean by `testo_xlsx`); a name the writer refuses leaves it
// the writer's default name. Failure (Other): "generazione xlsx: foglio non creato".
Result<lxw_worksheet*> aggiungi_foglio_xlsx(XlsxWorkbook& workbook, std::string_view nome);
