// What a sheet's reader gathered, written down compactly as it came, so that the sheet can be
// gathered again without reading its file a second time.
//
// Owns: `RegistroCelle`, `EventoCelle`.
// Guarantees: (1) each event is given back as it was written, in the same order: a cell's place,
// its columns, its value (a number with its decimals, a text byte for byte) and its two flags, a
// repeated row, a range of hidden rows or columns; (2) the events are kept in blocks that never
// move, each entry whole within one block, so the log never holds two copies of itself while it
// grows; (3) `memoria` is the bytes its blocks hold, and `leggi_tutti` lets each block go once
// its events are given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "foglio/foglio.h"

// One thing a reader told the gathering.
struct EventoCelle {
    enum class Tipo : std::uint8_t { Cella, RipetiRiga, NascondiRighe, NascondiColonne };
    Tipo tipo = Tipo::Cella;
    // A cell: its place, its columns and value; a repeated row: `row` and `count` in `cols`; a
    // hidden range: `row` to `col` (rows or columns alike).
    std::uint64_t row = 0, col = 0, cols = 1;
    CellaFoglio value;
    bool evidenziata = false;
    // Whether the cell stands out when it opens a range merged across columns, which its reader
    // learns of only after the cells.
    bool se_unita = false;
};

class RegistroCelle {
  public:
    // Writes an event (`value` only for a cell). A text cell whose text `stabile` also holds,
    // where it lies unmoved until the log is read (a workbook's shared string), is written as
    // that place, not copied.
    void scrivi(EventoCelle::Tipo tipo, std::uint64_t row, std::uint64_t col, std::uint64_t cols,
                const CellaFoglio& value, bool evidenziata = false, bool se_unita = false,
                std::string_view stabile = {});
    // The bytes the log holds, and would hold once an event of `value` is written.
    std::size_t memoria() const { return memoria_; }
    std::size_t memoria_dopo(const CellaFoglio& value, std::string_view stabile = {}) const;
    bool vuoto() const { return blocchi_.empty(); }
    // Each event in the order written, handed to `evento`, which may take its value; the blocks
    // are let go as they are passed, and the log is empty afterwards. Stops at `evento`'s first
    // failure.
    Status leggi_tutti(const std::function<Status(EventoCelle&)>& evento);

  private:
    static std::size_t costo(const CellaFoglio& value, std::string_view stabile);
    struct Blocco {
        std::unique_ptr<unsigned char[]> data;
        std::size_t capacity = 0, size = 0;
    };
    static constexpr std::size_t kBlocco = std::size_t{1} << 20;
    std::vector<Blocco> blocchi_;
    std::uint64_t ultima_riga_ = 0;  // rows are written as their distance from the one before
    std::size_t memoria_ = 0;
};
