// The cells of one workbook sheet gathered as they are read, then laid out as the grid.
//
// Owns: `TestiCondivisi`, `RaccoltaCelle`, `aggiungi_cella`, `ripeti_riga`, `griglia_da_celle`,
// the cell limit's error `troppe_celle` and the text limit's error `troppo_testo`.
// Guarantees: (1) the grid is the smallest rectangle holding every gathered cell, its first
// row and column the first that hold a value; (2) the rectangle, rows × columns, is checked
// against the limit as each cell arrives, before the cell is kept, so a stray value far away
// (XFD1048576) is refused at once and what is held never exceeds the limit; (3) cells are kept
// row by row as they come (the usual order of every format), and each row is moved whole into
// the grid, so a cell is allocated once; cells out of order are placed all the same.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "foglio/foglio.h"

// "il foglio supera il limite di 10.000.000 celle"
AppError troppe_celle();

// "il foglio supera il limite di 256 MiB di testo"
AppError troppo_testo();

// A text cell of a workbook: its text without the white space at its two ends (a text of
// blanks stays a text, the empty one).
CellaFoglio cella_testo_foglio(std::string_view text);

// A workbook's shared strings, one text after the other, each entry only where its text ends:
// four bytes an entry, kept in blocks that never move, so a table of millions of entries (empty
// ones included) costs no more than its ends and no reallocation doubles it while it grows.
// `add` fails once there are more texts than any sheet could hold cells, or once the texts
// would pass `max_testo` bytes.
struct TestiCondivisi {
    std::string data;
    std::size_t max_testo = kLimiteTestoFoglio;

    Status add(std::string_view text);
    // Closes the text written at the end of `data` since the previous one as one entry.
    Status chiudi();
    std::optional<std::string_view> at(std::uint64_t index) const;
    std::size_t size() const { return n_; }

  private:
    static constexpr std::size_t kBlocco = std::size_t{1} << 16;
    std::vector<std::unique_ptr<std::uint32_t[]>> ends_;
    std::size_t n_ = 0;
};

// One row of the sheet as gathered: its cells from column `first_col` on, gaps empty.
struct RigaRaccolta {
    std::uint64_t row = 0;
    std::uint64_t first_col = 0;
    RigaFoglio cells;
};

struct RaccoltaCelle {
    std::vector<RigaRaccolta> rows;                          // by row, ascending
    std::uint64_t top = 0, bottom = 0, left = 0, right = 0;  // the rectangle so far, inclusive
    std::size_t max_cells = kLimiteCelleFoglio;
    std::size_t max_testo = kLimiteTestoFoglio;
    std::size_t testo = 0;  // the bytes of text counted so far, the shared strings' included
    // The rows kept from the first on; a later row is counted against the limits, held only
    // while it is the last one (a row repeated after it needs its cells), then let go.
    std::size_t max_righe = SIZE_MAX;
};

// An empty gathering under `limiti`, `testo` bytes of its budget already taken (by the
// shared strings, or by another sheet read at the same time).
RaccoltaCelle raccolta_per(const LimitiFoglio& limiti, std::size_t testo = 0);

// Gathers the non-empty cell at 0-based `row`, `col`, repeated across `cols` columns (a later
// cell at the same place wins). Fails with the cell limit when the rectangle would pass it, and
// with the text limit when the text, once per column, would pass what is left of the budget.
Status aggiungi_cella(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t col,
                      CellaFoglio value, std::uint64_t cols = 1);

// Repeats the gathered row `row` over the next `count - 1` rows (a row the file stores once
// with a repeat count); nothing when that row holds no cell. Fails as `aggiungi_cella`.
Status ripeti_riga(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t count);

// The grid of the gathered cells: every kept row as long as the rectangle is wide, its gaps
// empty; no rows for no cells. `total_rows` and `n_cols` are the whole rectangle's.
GrigliaFoglio griglia_da_celle(RaccoltaCelle&& raccolta);
