// The cells of one workbook sheet gathered as they are read, then laid out as the grid.
//
// Owns: `TestiCondivisi`, `RaccoltaCelle`, `griglia_da_celle` and the cell limit's error
// `troppe_celle`. Guarantees: (1) the grid is the smallest rectangle holding every gathered cell,
// its first row and column the first that hold a value; (2) its size, rows × columns, is checked
// against `kLimiteCelleFoglio` before anything is laid out, so a stray value far away (XFD1048576)
// is refused at once instead of filling memory; (3) a repeated cell (OpenDocument's repeats) is
// kept once with its counts and copied only into a grid that passed the limit; (4) no more than
// `kLimiteCelleFoglio` cells are ever gathered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "foglio/foglio.h"

// "il foglio supera il limite di 10.000.000 celle"
AppError troppe_celle();

// A text cell of a workbook: its text without the white space at its two ends (a text of
// blanks stays a text, the empty one).
CellaFoglio cella_testo_foglio(std::string_view text);

// A workbook's shared strings, one text after the other, so that a table of any length is two
// allocations; `add` fails once there are more texts than any sheet could hold cells.
struct TestiCondivisi {
    std::string data;
    std::vector<std::size_t> ends;

    Status add(std::string_view text);
    std::optional<std::string_view> at(std::uint64_t index) const;
};

struct CellaRaccolta {
    std::uint64_t row = 0;
    std::uint64_t col = 0;
    std::uint64_t rows = 1;  // the same value repeated down this many rows
    std::uint64_t cols = 1;  // and across this many columns
    CellaFoglio value;
};

struct RaccoltaCelle {
    std::vector<CellaRaccolta> cells;
};

// Gathers one non-empty cell at 0-based `row`, `col` (a later cell at the same place wins).
// Fails with the cell limit once more cells than the limit have been gathered.
Status aggiungi_cella(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t col,
                      CellaFoglio value, std::uint64_t rows = 1, std::uint64_t cols = 1);

// The grid of the gathered cells: every row as long as the rectangle is wide, its gaps empty;
// no rows for no cells. Fails with the cell limit when rows × columns exceed `max_cells`.
Result<std::vector<RigaFoglio>> griglia_da_celle(RaccoltaCelle&& raccolta,
                                                 std::size_t max_cells = kLimiteCelleFoglio);
