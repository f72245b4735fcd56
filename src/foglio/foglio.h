// A price list's sheet as a plain grid of cells, the same for every file format.
//
// Owns: `CellaFoglio`, `FoglioLetto`, `read_foglio`, `read_fogli`, `testo_cella`, the choice of a
// workbook's reader, the reading row by row (`visit_foglio_rows`, `visit_fogli_rows`), and the
// steps of the delimited-text branch (`rileva_separatore_csv`, `visit_csv_rows`, `split_csv`).
// The workbook readers live beside it (xlsx_reader, xlsb_reader, xls_reader, ods_reader, on
// zip_membri, xml_flusso and griglia_foglio).
// Guarantees: (1) only a regular file of at most 256 MiB is read ("errore I/O: non è un file
// regolare", "errore I/O: il file supera i 256 MiB"): delimited text whole, through the one
// bounded reader; a workbook where it lies, only the parts its reading needs, so its other parts
// (pictures, other sheets) are never held; several sheets of one workbook are read in one
// opening, its shared strings once; (2) a grid never holds more than 10,000,000 cells ("il foglio
// supera il limite di 10.000.000 celle"), checked while it is built, so a file of millions of tiny
// fields cannot exhaust memory; for a workbook it is the used rectangle that is counted, as each
// cell arrives, and what the reading holds stays within 64 MiB and twice the inflated size of the
// parts it reads (the sheet and its shared strings; an XLS file's workbook stream) ("il foglio
// supera il limite di memoria di 64 MiB più il doppio del foglio decompresso"); (3) a ZIP-based
// workbook inflates at most 1 GiB in all ("il file decompresso supera il limite di 1 GiB"), and no
// XML part with a DOCTYPE is read; (4) no state is kept between calls and nothing is written; (5)
// text decoding never fails: malformed bytes become U+FFFD; (6) what a workbook hides is not read:
// hidden rows and columns are left out of the grid and counted, and hidden sheets are neither
// listed nor read first unless asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/app_error.h"

// A number of a workbook's cell, and the decimals the sheet shows it with when its number format
// fixes them ("0.00" shows 1.1 as "1.10"); -1 where no format fixes them (delimited text, the
// General format). Read as its value wherever a number is wanted.
struct NumeroCella {
    double valore = 0;
    std::int16_t decimali = -1;
    constexpr NumeroCella(double v = 0, int d = -1) noexcept
        : valore(v), decimali(static_cast<std::int16_t>(d)) {}
    constexpr operator double() const noexcept { return valore; }
    constexpr bool operator==(const NumeroCella& o) const noexcept {
        return valore == o.valore && decimali == o.decimali;
    }
};

// A workbook's formula whose value the file does not hold (a workbook written by a program that
// never computed it): no value, and never read as an empty cell.
struct FormulaSenzaValore {
    constexpr bool operator==(const FormulaSenzaValore&) const noexcept = default;
};

// One cell: empty, a number, a text, or a formula without its value.
using CellaFoglio = std::variant<std::monostate, NumeroCella, std::string, FormulaSenzaValore>;
// A row's cells, and whether the sheet makes a text of it stand out (bold, a filled background, a
// cell merged across columns), as lists print a chapter's title; never set for delimited text.
struct RigaFoglio : std::vector<CellaFoglio> {
    using std::vector<CellaFoglio>::vector;
    bool evidenziata = false;
};

// The rows kept of a sheet, and the size of the whole sheet they were taken from.
struct GrigliaFoglio {
    // Delimited-text rows keep their own number of fields, save a long run of empty ones at a
    // row's end.
    std::vector<RigaFoglio> rows;
    std::size_t total_rows = 0;  // every row of the sheet, kept or not
    std::size_t n_cols = 0;      // the widest row of the sheet
    // The rows and columns the sheet hides that held a value: left out of the grid.
    std::size_t righe_nascoste = 0;
    std::size_t colonne_nascoste = 0;
};

struct FoglioLetto {
    std::string format;  // "csv", or the workbook's lower-cased extension
    // A workbook's sheets in order, the hidden ones only when asked for; empty for delimited text.
    std::vector<std::string> sheets;
    std::string sheet;  // the sheet read; "" for delimited text
    GrigliaFoglio grid;
    std::vector<std::string> fogli_nascosti;  // the workbook's hidden sheets, listed or not
};

inline constexpr std::uintmax_t kLimiteFileFoglio = 256ull * 1024 * 1024;
inline constexpr std::size_t kLimiteCelleFoglio = 10'000'000;
// The bytes of text a sheet may hold while it is read: as much as the largest file accepted.
inline constexpr std::size_t kLimiteTestoFoglio = 256u << 20;

// What reading a workbook may raise the program's memory by: 64 MiB and twice the bytes inflated
// of the parts it reads (never the compressed file's size, which says nothing of its content).
inline constexpr std::size_t kMargineMemoriaFoglio = std::size_t{64} << 20;
std::size_t memoria_per_parti(std::uint64_t inflated);

struct TestiOpc;

// What one command keeps of a workbook it reads more than once, so that what every reading of it
// needs first (an XLSX workbook's shared strings) is read once: made by the caller and given to
// each reading of the same file, let go with it. A reading of another file, or of the file
// changed since, reads its own and keeps that instead.
struct RiusoCartella {
    std::array<std::uint64_t, 5> file{};  // device, inode, size, modification time
    std::shared_ptr<TestiOpc> testi;
    // The sheets the workbook lists, told as soon as it is opened (0 when its reader does not).
    std::size_t fogli = 0;
};

// What one reading of a sheet may hold. Every limit applies to the whole sheet whatever
// `righe` is, so a reading that keeps a few rows accepts and refuses the same files as one
// that keeps them all (save the rows a grid keeps beyond the first few, counted as held).
struct LimitiFoglio {
    std::size_t max_cells = kLimiteCelleFoglio;
    std::size_t max_testo = kLimiteTestoFoglio;
    // The bytes a workbook's reader may hold besides twice the parts it reads; SIZE_MAX for the
    // margin of `memoria_per_parti` (less what nobody counts); the reader takes off what it holds.
    std::size_t max_memoria = SIZE_MAX;
    // The first rows of the grid that are kept; the others are counted, then let go.
    std::size_t righe = SIZE_MAX;
    // When the rows to keep would pass the memory budget, fewer are kept instead of refusing.
    bool righe_se_stanno = false;
    // When set, a workbook's rows are handed to `visita` as they are read, none kept; before
    // the first, `al_piu` is told a number of rows that hold a value the sheet does not exceed.
    const std::function<void(RigaFoglio&)>* visita = nullptr;
    const std::function<void(std::size_t)>* al_piu = nullptr;
    // Whether hidden sheets are listed too (a sheet named exactly is read, hidden or not).
    bool con_nascosti = false;
    // What an earlier reading of the same workbook in the same command left to reuse.
    RiusoCartella* riuso = nullptr;
};

// What a reading row by row learns besides its rows.
struct FoglioVisitato {
    bool cartella = false;  // a workbook, not delimited text
    std::string sheet;      // the sheet read; "" for delimited text
    std::size_t righe_nascoste = 0;
    std::size_t colonne_nascoste = 0;
    std::vector<std::string> fogli_nascosti;
    std::vector<std::string> fogli;  // the workbook's sheets as `read_foglio` lists them
};

// The sheets a reading is asked for, in order, each named as `read_foglio`'s `sheet`.
using FogliDaLeggere = std::vector<std::optional<std::string>>;

// Reads the file by its extension (lower-cased): "csv", "txt" and "tsv" as delimited text;
// "xlsx", "xlsm", "xlsb", "xls" and "ods" as a workbook (`sheet` names the sheet exactly, the
// first visible one when absent or unknown, the first when none is visible). An extension written
// other than in lower case ("XLS") lets the formats be tried in turn (xls, xlsx, xlsb, ods), the
// first that opens the file reading it. Failures: Other "formato non supportato: ." and the
// extension (the content is not looked at); the bounded reader's Io error; for a workbook Other
// "apertura foglio: " and the cause
// ("Cannot detect file format" when no format opens a capitalised one), "nessun foglio nel
// file", "lettura foglio 'NAME': " and the cause; Other "CSV: " and the cause; the limits
// (delimited text decoded to more than `max_testo` bytes is refused with the text limit).
Result<FoglioLetto> read_foglio(const std::filesystem::path& path,
                                const std::optional<std::string>& sheet,
                                const LimitiFoglio& limiti = {});

// Each sheet of `sheets` read in turn as `read_foglio` reads one, and handed to `letto` with its
// index before the next is read: a workbook is opened once and its shared strings read once for
// them all; delimited text, which has no sheets, is read once and given for each. The same
// failures and limits as `read_foglio` (each sheet's reading within its own memory bound), and
// those of `letto`.
Status read_fogli(const std::filesystem::path& path, const FogliDaLeggere& sheets,
                  const LimitiFoglio& limiti,
                  const std::function<Status(std::size_t, FoglioLetto&&)>& letto);

// The rows of the sheet that `read_foglio` reads with no `limiti`, in order, each handed to
// `riga`, which may take its cells; before the first, `al_piu` (when it is a function) is told a
// number of rows the sheet does not exceed. Neither is ever held as a grid: delimited text is
// split row by row (each row let go once `riga` returns), a workbook's sheet is read once to
// measure it, what it holds written down compactly, and its rows are handed over from there (an
// ODS sheet, or one whose writing down would not fit in the reading's budget, is read once more
// instead). The same failures and limits as `read_foglio`.
// `foglio_letto`, when given, receives the name of the sheet read ("" for delimited text). Of each
// row only the first `colonne` cells are handed over (the fields past them are counted by the
// limits all the same): a reader that uses a few columns never holds a line of millions of fields.
// `visitato`, when given, receives the sheet read, what it hid and the workbook's sheets; `riuso`
// what an earlier reading of the same file in the same command left, and what this one leaves.
Status visit_foglio_rows(const std::filesystem::path& path, const std::optional<std::string>& sheet,
                         const std::function<void(std::size_t)>& al_piu,
                         const std::function<void(RigaFoglio&)>& riga,
                         std::string* foglio_letto = nullptr,
                         std::size_t colonne = std::numeric_limits<std::size_t>::max(),
                         FoglioVisitato* visitato = nullptr, RiusoCartella* riuso = nullptr);

// The rows of each sheet of `sheets` in turn, as `visit_foglio_rows` hands over one's: `inizio`
// (when it is a function) is told the sheet's index before its rows, `fine` its index and what
// its reading learnt after them; `al_piu` is told before each sheet's rows. A workbook is opened
// once and its shared strings read once for all the sheets; delimited text, which has no sheets,
// is handed over once for each. The same failures and limits as `visit_foglio_rows`; `riuso` as
// there.
Status visit_fogli_rows(const std::filesystem::path& path, const FogliDaLeggere& sheets,
                        const std::function<void(std::size_t)>& al_piu,
                        const std::function<void(std::size_t)>& inizio,
                        const std::function<void(RigaFoglio&)>& riga,
                        const std::function<void(std::size_t, FoglioVisitato&&)>& fine,
                        std::size_t colonne = std::numeric_limits<std::size_t>::max(),
                        RiusoCartella* riuso = nullptr);

// The extension of a path as `read_foglio` chooses by it: the text after the last dot of the
// file name when the name has a dot other than its first character, lower-cased; "" otherwise.
std::string estensione_foglio(const std::filesystem::path& path);

// The text of a cell: a number as the sheet shows it when its format fixes the decimals and
// shows more than the number needs ("1.10" for 1.1 under "0.00"; never fewer: 1.125 stays
// "1.125"), else a whole number as a 64-bit integer (clamped; -0 is "0"), another number in its
// shortest round-trip form without exponent ("0.1", "12.5"), "NaN", "inf", "-inf"; a text as it
// is; "" for an empty cell and for a formula without its value.
std::string testo_cella(const CellaFoglio& cell);

// The field separator: of tab, ";", "," and "|", the one that splits the most of the first 30
// non-blank lines alike (the most lines with one same number of it outside quotes); on a tie the
// first line decides: tab when it has one outside quotes, comma when it has more commas than
// semicolons, semicolon otherwise.
char rileva_separatore_csv(std::string_view text);

// The size of delimited text's grid: its rows and its widest row, not counting a long run of
// empty fields at a row's end (a line of millions of separators is as wide as what it holds).
struct MisuraCsv {
    std::size_t total_rows = 0;
    std::size_t n_cols = 0;
};

// Splits delimited text as `split_csv` does, handing each row to `riga` as it ends (which may
// take its cells) instead of keeping it: the same rows, the same limit and failure. A row's
// fields past the first `colonne` are counted, not kept.
Result<MisuraCsv> visit_csv_rows(std::string_view text, char separator, std::size_t max_cells,
                                 const std::function<void(RigaFoglio&)>& riga,
                                 std::size_t colonne = std::numeric_limits<std::size_t>::max());

// Splits delimited text into rows of trimmed cells (blank fields empty). A quoted field may hold
// separators and line breaks, "" inside it is one quote; a field whose closing quote is followed
// by more text before the separator was not quoted: it is read again from that quote as plain
// text, quotes kept, its separators and line breaks ending fields and records ("Tipo A" in
// ghisa); a field written as a spreadsheet's formula of a text, ="01.02.003", is that
// text. Records end at CR, LF or CR LF; empty lines give no row. Fails with the cell limit when the
// grid, rows × the widest row, would exceed `max_cells`. Only the first `righe` rows are kept;
// every row is counted.
Result<GrigliaFoglio> split_csv(std::string_view text, char separator,
                                std::size_t max_cells = kLimiteCelleFoglio,
                                std::size_t righe = SIZE_MAX);
