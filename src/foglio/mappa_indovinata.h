// The column mapping a sheet suggests: candidate mappings drawn from its header's words and from
// what its first rows hold, each read over the sheet, and the one whose reading is best proposed.
//
// Owns: `IndovinaMappa`, `indovina_mappa`, `riga_di_intestazione`, `intestazione_manodopera`,
// `mdo_intestata_importo`, `unita_nota`. Guarantees: (1) the candidates follow the rules: the
// header is a row of the first 30 that names the description or the price and another field and
// holds no amount, whatever stands above it (its words read in any case, "_" as a blank, accents or
// not), else the first row that is not empty, or a later one of the first few that names the
// description or the price (each such row is a candidate); every column headed as the description
// is read, in order; a column headed as a chapter level whose cells are names is the chapter (at
// most two levels); of several columns headed as a price, "prezzo" before "importo", a currency
// alone before "costo", the later year first, the next one named as `altra_colonna_prezzo`; a
// labour column headed in currency or holding figures over 100 is an amount; the code's column
// takes in the columns beside it that hold short codes when together they tell apart more of its
// rows (of every sheet of the list: a column the same on every row of a sheet but not between
// sheets is a part), joined by the separator its codes use; rows of one title alone name the
// chapter of a flat list; a column whose header names the description is never taken for another
// field, nor one headed as another share of the price than the labour ("Incidenza sicurezza %",
// "Oneri sicurezza") for any; a column headed "codice", "tariffa", "articolo" or "cod." is the code
// before one headed "n.", "numero" or "nr."; a field its header does not name is guessed from the
// rows below it, where a running number is never the code nor the price and a column of codes never
// the price, the only unnamed column of shares (0 to 100) is the labour and an unnamed column of
// texts repeated over groups of rows the chapter (headers are read in Italian or English: "Code",
// "Unit price", "Labour %", "Chapter"); `headerRows` never skips a row that reads as an item or as
// a heading; the decimal point is a candidate only when the price texts use it, the comma unless
// they use only the point; (2) among the candidates the reading with the best `LetturaCandidata`
// score is proposed, the rules' own answer when none reads better; a hierarchical list's chapter
// levels are judged over all its rows; (3) the sheet is read once, row by row: its first rows are
// kept to draw the candidates, then each row is handed to the readings still in play and let go;
// only counts are kept, and only the first 256 columns are weighed (of an XLSX workbook of several
// sheets, the first sheet's rows are kept written down, up to 64 MiB, while the others are looked
// at, so that a list beginning on it is guessed without reading it again; its shared strings are
// read once); (4) reading only: nothing is stored; (5) a workbook whose sheets share one header is
// proposed as one list of those sheets, in order, each naming the chapter of its items that have
// none; sheets under no header or another one (a cover, notes, a legend, a summary), wherever they
// stand, are left out; of several groups of sheets under one header each, the one of the most rows;
// no such list, and a first sheet with no header named by its words (instructions, a cover), the
// longest later sheet with one is proposed when it is longer than the first; (6) of the columns
// headed as a share, one named by the labour's own words is the labour before one named only
// "incidenza", and a share named as another's ("Incidenza sicurezza %", materials, hire, transport,
// expenses) never is; a labour column whose figures all lie within 0 and 1, not all 0 or 1, is read
// as fractions of one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "foglio/foglio.h"
#include "foglio/lettura_candidata.h"
#include "foglio/righe_prezzario.h"

// The guess fed the rows of one sheet in order.
class IndovinaMappa {
  public:
    IndovinaMappa() = default;
    // `altri_fogli`: the first rows below the header of the other sheets read in the same list,
    // over which the code's columns are judged too.
    explicit IndovinaMappa(std::vector<RigaFoglio> altri_fogli)
        : altri_fogli_(std::move(altri_fogli)) {}
    // May take the row's cells.
    void riga(RigaFoglio& row);
    // The mapping proposed for the rows given (without `sheet`).
    ColumnMapping fine();

  private:
    void scegli();
    void leggi(const RigaFoglio& row);  // the row `indice_`, by every reading in play

    std::vector<RigaFoglio> testa_;        // the first rows, until the candidates are drawn
    std::size_t byte_testa_ = 0;           // their texts' bytes
    std::vector<RigaFoglio> altri_fogli_;  // until the candidates are drawn
    std::vector<LetturaCandidata> letture_;
    std::size_t indice_ = 0;
    bool scelte_ = false;
};

// The mapping proposed for the file, `sheet` the sheet read (none for delimited text). The
// failures of `visit_foglio_rows` as they are.
Result<ColumnMapping> indovina_mappa(const std::filesystem::path& path,
                                     const std::optional<std::string>& sheet);

// Whether a row reads as a header by its words alone (it names the description or the price and
// another field and holds no amount): a list printed page by page repeats its header atop each.
bool riga_di_intestazione(const RigaFoglio& row);

// Whether a text is a unit of measure as the lists write them ("m²", "mq", "cad", "kg", "ora",
// "a corpo", "t/km"...), in any case, a closing point or not.
bool unita_nota(std::string_view text);

// Whether a header names the labour: "Manodopera", "% M.O.", "Inc. MdO", "Costo manodopera" (in
// any case, "_" a blank, accents or not), and neither the description nor another share of the
// price ("Incidenza sicurezza").
bool intestazione_manodopera(std::string_view intestazione);

// Whether a header names a cost, the price without overheads and profit: "Costo", "Prezzo senza
// S. G.", "senza spese generali e utili", "Totale parziale" (in any case, accents or not).
bool intestazione_costo(std::string_view intestazione);

// Whether a header names a share of the price other than the labour, and neither the price nor
// the labour outright: "Oneri sicurezza (€)", "di cui sicurezza", "Incidenza materiali %" (in any
// case, accents or not).
bool intestazione_altra_quota(std::string_view intestazione);

// What a labour column's header says its figures are: amounts (true: "€", "euro", "importo",
// "costo", "valore") or shares (false: "%", "perc", "inc"); none when it says neither or both.
std::optional<bool> mdo_intestata_importo(std::string_view intestazione);
