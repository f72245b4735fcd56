/*
 * Creates, fills and saves workbooks through libxlsxwriter, with a temporary folder standing
 * behind each one. `new_xlsx_workbook` makes the folder and the workbook, the format, sheet and
 * cell functions work on the open workbook, and `save_xlsx_workbook` closes it and reads the file
 * back as bytes. `XlsxWorkbook` owns both the library handle and the folder, so its destructor
 * cleans up whatever an early return leaves behind. Sheet and format pointers belong to the
 * workbook and must not be used after the save.
 */
#include "xlsx/xlsx.h"

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "text/utf8.h"
#include "text/xml_text.h"

namespace {

const char* const kFileName = "workbook.xlsx";

AppError errore_xlsx(std::string_view cause) {
    return AppError::other("generazione xlsx: " + std::string(cause));
}

void remove_dir(const std::filesystem::path& dir) {
    // An empty path marks a moved-from or never filled workbook, which has no folder to remove.
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The "C" numeric conventions for this thread while it lives; the process locale is untouched.
struct LocaleC {
    // Members are initialised in declaration order, so `c` has to stay above `previous`, which
    // reads it. If `newlocale` fails, both are null and the thread keeps its locale.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    LocaleC() = default;
    LocaleC(const LocaleC&) = delete;
    LocaleC& operator=(const LocaleC&) = delete;
    ~LocaleC() {
        if (!c) return;
        // The thread must leave `c` before it is freed, since freeing a locale still in use is
        // undefined.
        uselocale(previous);
        freelocale(c);
    }
};

}  // namespace

// The source is left with a null handle and an empty path, so only one of the two objects frees
// the workbook and removes the folder.
XlsxWorkbook::XlsxWorkbook(XlsxWorkbook&& other) noexcept
    : wb(std::exchange(other.wb, nullptr)), dir(std::exchange(other.dir, {})) {}

XlsxWorkbook& XlsxWorkbook::operator=(XlsxWorkbook&& other) noexcept {
    if (this != &other) {
        if (wb) lxw_workbook_free(wb);
        remove_dir(dir);
        wb = std::exchange(other.wb, nullptr);
        dir = std::exchange(other.dir, {});
    }
    return *this;
}

XlsxWorkbook::~XlsxWorkbook() {
    if (wb) lxw_workbook_free(wb);
    remove_dir(dir);
}

Result<XlsxWorkbook> new_xlsx_workbook() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "tarvomelin-xlsx-XXXXXX").string();
    if (ec) return std::unexpected(errore_xlsx(ec.message()));
    // `mkdtemp` creates the folder and overwrites the six X in place, so from here `pattern` holds
    // its real name.
    if (!mkdtemp(pattern.data())) return std::unexpected(errore_xlsx(std::strerror(errno)));
    XlsxWorkbook out;
    // Set before `workbook_new`, so that a failure there still removes the folder through the
    // destructor of `out`.
    out.dir = pattern;
    out.wb = workbook_new((out.dir / kFileName).c_str());
    if (!out.wb) return std::unexpected(errore_xlsx("cartella di lavoro non creata"));
    return out;
}

XlsxFormats create_xlsx_formats(XlsxWorkbook& workbook) {
    XlsxFormats f;
    f.bold = workbook_add_format(workbook.wb);
    format_set_bold(f.bold);
    f.money = workbook_add_format(workbook.wb);
    format_set_num_format(f.money, "#,##0.00\u00A0€");
    f.number = workbook_add_format(workbook.wb);
    format_set_num_format(f.number, "#,##0.00");
    f.prezzo = workbook_add_format(workbook.wb);
    format_set_num_format(f.prezzo, "#,##0.00##\u00A0€");
    f.misura = workbook_add_format(workbook.wb);
    format_set_num_format(f.misura, "0.00#");
    f.eseguito = workbook_add_format(workbook.wb);
    format_set_num_format(f.eseguito, "0.00##");
    static constexpr const char* kGruppi[4] = {"#,##0", "#,##0.0", "#,##0.00", "#,##0.000"};
    static constexpr const char* kSemplici[4] = {"0", "0.0", "0.00", "0.000"};
    // The index is the number of decimals shown: `decimali[2]` is "#,##0.00" and
    // `decimali_semplici[2]` is "0.00".
    for (std::size_t i = 0; i < 4; ++i) {
        f.decimali[i] = workbook_add_format(workbook.wb);
        format_set_num_format(f.decimali[i], kGruppi[i]);
        f.decimali_semplici[i] = workbook_add_format(workbook.wb);
        format_set_num_format(f.decimali_semplici[i], kSemplici[i]);
    }
    return f;
}

Result<std::string> save_xlsx_workbook(XlsxWorkbook&& workbook) {
    // Taking the workbook into a local removes the folder when this function returns, by whichever
    // path, and not when the caller's object dies.
    XlsxWorkbook owned = std::move(workbook);
    lxw_error error;
    {
        const LocaleC c;
        // `owned.wb` is already null when the close runs, so the destructor cannot free the
        // workbook a second time.
        error = workbook_close(std::exchange(owned.wb, nullptr));  // frees the workbook too
    }
    if (error != LXW_NO_ERROR) return std::unexpected(errore_xlsx(lxw_strerror(error)));
    std::ifstream in(owned.dir / kFileName, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without the end-of-file bit, and is
    // refused here.
    if (!in.good() && !in.eof())
        return std::unexpected(errore_xlsx("file di lavoro non leggibile"));
    if (bytes.empty()) return std::unexpected(errore_xlsx("file di lavoro vuoto"));
    return bytes;
}

Status check_xlsx(lxw_error error) {
    if (error == LXW_NO_ERROR) return {};
    return std::unexpected(errore_xlsx(lxw_strerror(error)));
}

std::string testo_xlsx(std::string_view text) {
    const std::string valid = sanitize_utf8(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        const Utf8Char c = decode_utf8_at(valid, i);
        const std::size_t len = c.length ? c.length : 1;
        if (is_xml_char(c.code_point)) out.append(valid, i, len);
        i += len;
    }
    return out;
}

Result<lxw_worksheet*> aggiungi_foglio_xlsx(XlsxWorkbook& workbook, std::string_view nome) {
    const std::string clean = testo_xlsx(nome);
    const bool valido = workbook_validate_sheet_name(workbook.wb, clean.c_str()) == LXW_NO_ERROR;
    // A null name makes the library pick its own default. Validation also refuses a name already
    // used in this workbook, so a duplicate gets the default name too.
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.wb, valido ? clean.c_str() : nullptr);
    if (!sheet) return std::unexpected(errore_xlsx("foglio non creato"));
    return sheet;
}

Status write_xlsx_text(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col,
                       std::string_view text, lxw_format* format) {
    const std::string clean = testo_xlsx(text);
    return check_xlsx(worksheet_write_string(sheet, row, col, clean.c_str(), format));
}

Status write_xlsx_number(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col, double value,
                         lxw_format* format) {
    return check_xlsx(worksheet_write_number(sheet, row, col, value, format));
}
