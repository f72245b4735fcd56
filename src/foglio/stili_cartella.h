// What a workbook's cell styles say of how a cell is shown: the decimals its number format fixes,
// and whether it stands out (bold, a filled background, or merged across columns), as a
// chapter's row is printed.
//
// Owns: `StileCella`, `StiliDefiniti`, `stili_cella`, `decimali_formato`,
// `decimali_formato_incorporato`, `leggi_stili_xlsx`, and the first cells of merged ranges
// (`CelleUnite`).
// Guarantees: (1) only a format that shows a plain number fixes decimals: a percentage, a date, a
// time, a fraction, a scientific figure or a text format fixes none, so no value is ever read
// other than it is stored; (2) a style the workbook does not define reads as the default one
// (no decimals fixed, not standing out); (3) the styles' part is read as a stream, never held;
// (4) what is kept of a workbook's styles is bounded whatever the file declares: at most
// `kStiliTenuti` formats, fonts, fills and cell styles, a format kept as its decimals alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "foglio/zip_membri.h"

struct StileCella {
    std::int16_t decimali = -1;  // -1: the format fixes none
    bool evidenziato = false;    // bold, or a background filled
};

// Past this many of a kind (formats, fonts, fills, cell styles) a workbook's others read as the
// default: no spreadsheet program writes more (Excel stops at 64,000 cell styles).
inline constexpr std::size_t kStiliTenuti = std::size_t{1} << 16;

// What a workbook's styles define, in the order it lists them: its number formats by id (kept as
// the decimals they fix), whether each font is bold and each fill fills the background, and each
// cell style's format id, font and fill (indexes into the lists). The formats of the binary and
// the XML workbooks fill it alike; past `kStiliTenuti` of a kind nothing more is added.
struct StiliDefiniti {
    struct Stile {
        std::uint32_t formato = 0, carattere = 0, sfondo = 0;
    };
    std::map<std::uint32_t, int> decimali;  // a later format of the same id wins
    std::vector<bool> grassetti, pieni;
    std::vector<Stile> stili;
};

// Adds what a workbook defines, unless the kind is full (`kStiliTenuti`).
void aggiungi_formato(StiliDefiniti& s, std::uint32_t id, std::string_view codice);
void aggiungi_carattere(StiliDefiniti& s, bool grassetto);
void aggiungi_sfondo(StiliDefiniti& s, bool pieno);
void aggiungi_stile(StiliDefiniti& s, std::uint32_t formato, std::uint32_t carattere,
                    std::uint32_t sfondo);

// The cell styles by their index: each one's decimals (its format's, a workbook's own format
// before the built-in one of the same id) and whether it stands out (a bold font or a filled
// background). A font or fill the workbook does not define is plain.
std::vector<StileCella> stili_cella(const StiliDefiniti& s);

// The first cells (row, column) of a sheet's ranges merged across columns, sorted: a text there
// stands over several columns, as a chapter's title is printed. At most `kUnioniTenute` are kept:
// a title is one of the first.
using CelleUnite = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
inline constexpr std::size_t kUnioniTenute = std::size_t{1} << 20;

// Adds the range from (`riga`, `prima`) to column `ultima` when it spans columns and there is room.
void aggiungi_unione(CelleUnite& unite, std::uint64_t riga, std::uint64_t prima,
                     std::uint64_t ultima);

// Whether (`riga`, `colonna`) is the first cell of a range of `unite` (sorted).
bool prima_di_unione(const CelleUnite& unite, std::uint64_t riga, std::uint64_t colonna);

// The decimals a number format code shows always ("0.00" and "#,##0.00 €" 2, "0.0##" 1), read from
// its first section; -1 when it shows no plain number ("General", "0.00%", "dd/mm/yyyy",
// "0.00E+00", "@") or fixes no decimal ("0", "#,##0").
int decimali_formato(std::string_view codice);

// The same for the formats a workbook names only by their number (2 is "0.00", 4 "#,##0.00").
int decimali_formato_incorporato(std::uint32_t id);

// The decimals a cell shows its number `valore` with when its shown text `mostrato` writes it
// padded with zeros past its shortest form ("1,10" or "1.10" for 1.1 give 2); -1 when the text
// shows the number otherwise or as it is (a format that groups thousands, a rounded figure).
int decimali_mostrati(double valore, std::string_view mostrato);

// The cell styles of an OOXML workbook's styles part, by their index (a cell's "s"). Failures:
// those of an XML part.
Result<std::vector<StileCella>> leggi_stili_xlsx(ArchivioZip& archive, std::string_view part);
