// The cells of one workbook sheet gathered as they are read, then laid out as the grid, or handed
// over row by row.
//
// Owns: `TestiCondivisi`, `RaccoltaCelle`, `aggiungi_cella`, `ripeti_riga`, `nascondi_righe`,
// `nascondi_colonne`, `griglia_da_celle`, `raccogli_foglio`, the cell limit's error
// `troppe_celle`, the text limit's error `troppo_testo` and the memory limit's error
// `troppa_memoria`.
// Guarantees: (1) the grid is the smallest rectangle holding every gathered cell, its first
// row and column the first that hold a value; (2) the rectangle, rows × columns, is checked
// against the limit as each cell arrives, before the cell is kept, so a stray value far away
// (XFD1048576) is refused at once and what is held never exceeds the limit; (3) cells are kept
// row by row as they come (the usual order of every format), and each row is moved whole into
// the grid, so a cell is allocated once; cells out of order are placed all the same; (4) rows and
// columns the sheet hides are left out of the grid, the ones after them moving up and left, and
// those that held a value are counted; (5) memory is counted where it is held: the rows a grid
// keeps, the row being read, and what the reader counted before (its shared strings, the bytes it
// holds); a text the rows only point to (a shared string) is counted once, in its table; (6) a
// sheet handed over row by row is read from its file once, its rows then handed over from what
// the reading wrote down, unless that would not fit in the budget beside what is counted.
#pragma once

#include <algorithm>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "foglio/foglio.h"
#include "foglio/registro_celle.h"

// "il foglio supera il limite di 10.000.000 celle"
AppError troppe_celle();

// "il foglio supera il limite di 256 MiB di testo"
AppError troppo_testo();

// "il foglio supera il limite di memoria di 64 MiB più il doppio del foglio decompresso"
AppError troppa_memoria();

// What a value costs where a row holds it: its text when the text is too long to be held inside
// the cell (more than `kTestoInPosto` bytes), with the allocator's share (`kCostoTesto`). A row
// is handed over, and a preview keeps, up to `kRigheInsieme` rows at once, each as wide as the
// sheet.
inline constexpr std::size_t kTestoInPosto = 15;
inline constexpr std::size_t kCostoTesto = 24;
inline constexpr std::size_t kRigheInsieme = 32;

// A text cell of a workbook: its text without the white space at its two ends (a text of
// blanks stays a text, the empty one).
CellaFoglio cella_testo_foglio(std::string_view text);

// A workbook's shared strings, one text after the other in blocks of text that never move, each
// entry only where its text ends in its block: four bytes an entry, the ends kept in blocks too,
// so a table of millions of entries (empty ones included) costs no more than its ends, and no
// reallocation doubles the table while it grows. An entry never spans two blocks: one that
// outgrows the room left is moved whole to a new block. `add` and `aggiungi` fail once there
// are more texts than any sheet could hold cells, once the texts would pass `max_testo` bytes,
// or once the blocks held would pass `max_memoria` bytes.
class TestiCondivisi {
  public:
    std::size_t max_testo = kLimiteTestoFoglio;
    std::size_t max_memoria = SIZE_MAX;

    Status add(std::string_view text);
    // Appends `piece` to the entry being written.
    Status aggiungi(std::string_view piece);
    // The entry being written, which may be shortened (`accorcia`) before it is closed.
    char* aperto() { return blocchi_.empty() ? nullptr : blocchi_.back().data.get() + inizio_; }
    std::size_t aperto_size() const { return aperto_; }
    void accorcia(std::size_t size) { aperto_ = std::min(aperto_, size); }
    // Closes the entry being written (possibly empty) as one entry.
    Status chiudi();
    std::optional<std::string_view> at(std::uint64_t index) const;
    std::size_t size() const { return n_; }
    // Marks the entry being written as bold where its first words are (rich text whose first
    // run with a letter is bold); whether entry `index` is so.
    void segna_grassetto() { grassetto_.push_back(n_); }
    bool grassetto(std::uint64_t index) const {
        return std::binary_search(grassetto_.begin(), grassetto_.end(), index);
    }
    // The bytes of text of every entry.
    std::size_t testo() const { return testo_; }
    // The bytes the table holds: its blocks of text and of ends.
    std::size_t memoria() const { return memoria_; }

  private:
    struct Blocco {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t first = 0;  // the index of its first entry
    };
    static constexpr std::size_t kFini = std::size_t{1} << 16;
    static constexpr std::size_t kTesto = std::size_t{1} << 20;
    Status spazio(std::size_t more);
    std::vector<Blocco> blocchi_;
    std::vector<std::unique_ptr<std::uint32_t[]>> ends_;  // each end within its block
    std::vector<std::uint64_t> grassetto_;                // in order, the entries marked
    std::size_t n_ = 0;
    std::size_t inizio_ = 0;  // where the entry being written starts in the last block
    std::size_t aperto_ = 0;  // its bytes so far
    std::size_t testo_ = 0;
    std::size_t memoria_ = 0;
};

// One row of the sheet as gathered: its cells from column `first_col` on, gaps empty.
struct RigaRaccolta {
    std::uint64_t row = 0;
    std::uint64_t first_col = 0;
    RigaFoglio cells;
};

// Where the rows of a sheet go as they end, once the sheet has been measured: its rectangle.
struct ConsegnaRighe {
    const std::function<void(RigaFoglio&)>* riga = nullptr;
    std::uint64_t top = 0, left = 0, width = 0;
    std::uint64_t next = 0;  // the next row to hand over
    std::optional<RigaRaccolta> current;
};

// What a sheet hides, as its reader declares it: columns before any cell, each row before its
// cells. Ranges are inclusive, sorted and apart; `*_prima` holds, for each range, how many are
// hidden before it.
struct Nascoste {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> righe, colonne;
    std::vector<std::uint64_t> righe_prima, colonne_prima;
    // The hidden rows that held a value, and the hidden columns that did (as ranges).
    std::uint64_t righe_piene = 0;
    std::optional<std::uint64_t> ultima_piena;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> colonne_piene;
    std::vector<std::uint64_t> colonne_piene_prima;
};

struct RaccoltaCelle {
    std::vector<RigaRaccolta> rows;                          // by row, ascending
    std::uint64_t top = 0, bottom = 0, left = 0, right = 0;  // the rectangle so far, inclusive
    std::size_t max_cells = kLimiteCelleFoglio;
    std::size_t max_testo = kLimiteTestoFoglio;
    std::size_t testo = 0;  // the bytes of text counted so far, the shared strings' included
    // The budget, SIZE_MAX for none; it grows by twice the bytes `*letti` rises above `letti_da`
    // (the part being read, as it inflates).
    std::size_t max_memoria = SIZE_MAX;
    const std::uint64_t* letti = nullptr;
    std::uint64_t letti_da = 0;
    std::size_t memoria = 0;       // the bytes counted so far, the shared strings' included
    std::size_t memoria_riga = 0;  // the values of the row being read, held until it ends
    // The rows kept from the first on; a later row is counted against the limits, held only
    // while it is the last one (a row repeated after it needs its cells), then let go.
    std::size_t max_righe = SIZE_MAX;
    // When the rows kept would pass the memory budget, fewer are kept instead.
    bool righe_se_stanno = false;
    // The rows that hold a value, repeated ones included; whether every cell came at or below
    // the row of the one before.
    std::uint64_t righe_piene = 0;
    bool in_ordine = true;
    std::uint64_t ultima_riga = 0;
    std::uint64_t larghezza_contata = 0;
    bool vuota = true;  // no cell gathered yet: the rectangle is not set
    // When set, every row is handed over as it ends instead of being kept.
    std::optional<ConsegnaRighe> consegna;
    Nascoste nascoste;
    // When set, what the gathering is told is written down too, so that the sheet can be
    // gathered again without reading its file once more; let go (and the file read again) as soon
    // as it would pass the budget beside everything counted, which never counts it. Beside it, the
    // most a row being read was counted.
    std::optional<RegistroCelle> registro;
    std::size_t memoria_riga_massima = 0;
};

// Whether the cell at 0-based `row`, `col`, as its reader placed it, opens a range merged across
// columns, which the reader learns of only once the sheet's cells are read.
using ApreUnione = std::function<bool(std::uint64_t row, std::uint64_t col)>;

// The budget of a gathering as it stands (grown with the part read so far); SIZE_MAX for none.
std::size_t limite_memoria(const RaccoltaCelle& raccolta);

// Declares rows `first`..`last` (0-based, as the file numbers them) hidden, before their cells
// come: their cells are counted, not kept, and later rows move up. Fails with the memory limit
// when the ranges kept would pass the budget.
Status nascondi_righe(RaccoltaCelle& raccolta, std::uint64_t first, std::uint64_t last);

// Declares columns `first`..`last` hidden, before any cell comes: as `nascondi_righe`.
Status nascondi_colonne(RaccoltaCelle& raccolta, std::uint64_t first, std::uint64_t last);

// An empty gathering under `limiti`, `testo` bytes of its text budget and `memoria` bytes of
// its memory budget already taken (by the shared strings, or by another sheet read at the same
// time).
RaccoltaCelle raccolta_per(const LimitiFoglio& limiti, std::size_t testo = 0,
                           std::size_t memoria = 0);

// Fails with the memory limit when `bytes` more (`times` over) would pass what is left of the
// budget; a budget of SIZE_MAX is none.
Status conta_memoria(RaccoltaCelle& raccolta, std::uint64_t bytes);
Status conta_memoria(RaccoltaCelle& raccolta, std::uint64_t bytes, std::uint64_t times);

// Whether `bytes` more, held for a while, would stay within what is left of the budget.
bool memoria_basta(const RaccoltaCelle& raccolta, std::uint64_t bytes);

// Gathers the non-empty cell at 0-based `row`, `col`, repeated across `cols` columns (a later
// cell at the same place wins). Fails with the cell limit when the rectangle would pass it, and
// with the text limit when the text, once per column, would pass what is left of the budget.
// A text that `evidenziata` says stands out marks its row (`RigaFoglio::evidenziata`); one
// `se_unita` says stands out too where it opens a merged range, when the sheet is gathered again
// from its `registro` (a reader that reads its file again says so itself, `evidenziata`). A text
// that `stabile` also holds where it lies unmoved until the sheet is handed over (a shared
// string) is written down as that place, not copied.
Status aggiungi_cella(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t col,
                      CellaFoglio value, std::uint64_t cols = 1, bool evidenziata = false,
                      bool se_unita = false, std::string_view stabile = {});

// Repeats the gathered row `row` over the next `count - 1` rows (a row the file stores once
// with a repeat count); nothing when that row holds no cell. Fails as `aggiungi_cella`.
Status ripeti_riga(RaccoltaCelle& raccolta, std::uint64_t row, std::uint64_t count);

// The grid of the gathered cells: every kept row as long as the rectangle is wide, its gaps
// empty; no rows for no cells. `total_rows` and `n_cols` are the whole rectangle's. The rows
// kept, as wide as the rectangle, were counted against the budget as the cells came.
GrigliaFoglio griglia_da_celle(RaccoltaCelle&& raccolta);

// The sheet whose cells `leggi` gathers into the `RaccoltaCelle` it is given, under `limiti`,
// `testo` and `memoria` bytes already taken. Without `limiti.visita`, as `griglia_da_celle`
// lays them out. With it, `leggi` measures the sheet (no row kept) while what it gathers is
// written down, and each row is then handed to the visitor as it ends, as long as the rectangle
// is wide, from what was written down (`unita` telling the cells that open a merged range); only
// when that would pass the budget is `leggi` called once more to hand the rows over. The grid
// returned holds no rows, only the sheet's size. A sheet whose cells come out of order is
// gathered whole, then handed over.
Result<GrigliaFoglio> raccogli_foglio(const LimitiFoglio& limiti, std::size_t testo,
                                      std::size_t memoria,
                                      const std::function<Status(RaccoltaCelle&)>& leggi,
                                      const ApreUnione& unita = {});

// The second half of `raccogli_foglio` with `limiti.visita`, for a reader that measures its
// sheet itself (`misura`, gathered under `raccolta_per(limiti, ...)`): hands the rows over, from
// its `registro` when it kept one within the budget, else as `leggi` reads them again.
Result<GrigliaFoglio> consegna_misurata(const LimitiFoglio& limiti, std::size_t testo,
                                        std::size_t memoria, RaccoltaCelle&& misura,
                                        const std::function<Status(RaccoltaCelle&)>& leggi,
                                        const ApreUnione& unita = {});
