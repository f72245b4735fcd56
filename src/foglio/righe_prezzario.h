// The rows of a price list's sheet read as items, by a column mapping.
//
// Owns: `ColumnMapping`, `testo_cella_opzionale`, `parse_prezzo`, `parse_riga_prezzario`,
// `voci_da_righe`, `read_voci_importabili`, `quota_mdo_da_importo`.
// Guarantees: (1) a row's problems never fail the reading: they become items with `valid`
// false and their `error` ("prezzo mancante", "descrizione mancante", the price's failure
// text, or "incidenza manodopera fuori da 0–100: '<cell>'" for a labour share read as a number
// below 0 or above 100); (2) a number read from the file that is not finite or exceeds 10^15 in
// absolute value is never a price: it is refused like an unreadable text, and such a labour share
// is 0; (3) prices are taken as written, never rounded; (4) a price cell that is empty, or a text
// of blanks, is a missing price; (5) without `struttura` every row is read on its own, so saved
// mappings read as they always did; (6) a field of several columns joins their texts: the code
// with `separatore_codice` (its leading parts, printed once on a group's first row, taken from
// there: foglio/parti_codice.h), the description with a blank and nothing repeated, the chapter
// as its deepest level written; (7) a labour amount becomes the share of the item's price, a
// share kept as a fraction of one a hundred times it; (8) with header rows, a row past them that
// reads as a header (the header again atop a printed page) is no item.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_prezzari.h"
#include "foglio/foglio.h"

// How a list spreads an item over its rows.
enum class StrutturaRighe {
    righe,       // every row is an item on its own
    continua,    // a row with a code starts an item, the rows after it without a code complete it
    gerarchica,  // rows whose codes are extended by later codes are headings of those items
};

// The JSON name of a structure ("righe", "continua", "gerarchica") and back; none for any other.
std::string_view nome_struttura(StrutturaRighe s);
std::optional<StrutturaRighe> struttura_da_nome(std::string_view nome);

// Which column holds what (columns count from 0 over a row's cells).
struct ColumnMapping {
    std::optional<std::string> sheet;
    std::size_t header_rows = 0;
    std::optional<std::size_t> col_codice;
    std::size_t col_descrizione = 0;
    std::optional<std::size_t> col_um;
    std::size_t col_prezzo = 0;
    std::optional<std::size_t> col_capitolo;
    std::optional<std::size_t> col_mdo;
    std::optional<std::size_t> col_introduzione;
    std::string decimal = ",";  // exactly "," is the decimal comma; any other text the point
    StrutturaRighe struttura = StrutturaRighe::righe;
    // In a hierarchical list, how many outer levels of headings name chapters; the deeper ones
    // open their items' descriptions.
    std::size_t livelli_capitolo = 1;
    // A field written over several columns, in order: read only when the first is the field's
    // own column, so that a mapping whose column was changed alone reads that column alone.
    std::vector<std::size_t> colonne_codice;       // joined by `separatore_codice`
    std::vector<std::size_t> colonne_descrizione;  // joined by a blank, nothing repeated
    std::vector<std::size_t> colonne_capitolo;     // levels, outermost first: the deepest named
    // Between the parts of a code, and between an article's code and a bare variant code.
    std::string separatore_codice = ".";
    // A row of one text alone without a price names the chapter of the items below it.
    bool capitolo_da_titoli = false;
    // The sheet's name is the chapter of the items that get none otherwise.
    bool capitolo_da_foglio = false;
    // Articles printed on rows of their own: in a list of rows, a text alone without a code nor a
    // price heads the coded items below it; a variant's code may be written whole under its
    // article's ("E01001a" under "E01001"). Off in a mapping saved before it existed.
    bool articoli_per_righe = false;
    // Judged over the whole list (foglio/testi_a_pezzi.h): the rows without a code right under an
    // item are pieces of its text, cut into rows of their own, unless they read as a heading.
    // Off in a mapping saved before it existed.
    bool testi_a_pezzi = false;
    // The sheets read in order as one list (empty: `sheet` alone).
    std::vector<std::string> fogli;
    // `col_mdo` holds the labour as an amount: the share is the amount over the price.
    bool mdo_importo = false;
    // `col_mdo` holds the share as a fraction of one (0,25 for 25 %, a cell shown as a
    // percentage): the share stored is a hundred times it.
    bool mdo_frazione = false;
    // Only told, never read: another column that could be the price, and its header.
    std::optional<std::size_t> altra_colonna_prezzo;
    std::string intestazione_altra_prezzo;
};

// The columns a field is read from: its list when that starts with its own column, else the
// column alone (none: no column).
std::vector<std::size_t> colonne_campo(const std::vector<std::size_t>& colonne,
                                       std::optional<std::size_t> propria);

// The last column a mapping reads, plus one.
std::size_t colonne_lette(const ColumnMapping& m);

// Whether a code is a bare letter or number that names a variant under its article ("a", "01").
bool codice_variante(std::string_view codice);

// Whether `codice` is a variant of the article `articolo` written whole: the article's code
// followed, after a separator or none, by a letter or a short number ("E01001a" under "E01001",
// "1.01.2.a" under "1.01.2").
bool variante_scritta_intera(std::string_view codice, std::string_view articolo);

// Whether a row's one text reads as a title: written in capitals, or led by a code and a blank
// ("1.02 - MISURE INCLINOMETRICHE").
bool sembra_titolo(std::string_view text);

// The row's one text when it holds nothing else and reads as a title (`sembra_titolo`), or the
// sheet makes it stand out (bold, filled, merged across columns: `RigaFoglio::evidenziata`).
std::optional<std::string> titolo_di(const RigaFoglio& row);

// Texts joined by one blank, a text already standing at the start of the next not repeated
// ("Scavo" + "Scavo in roccia" gives "Scavo in roccia").
std::string unisci_testi(std::string_view prima, std::string_view dopo);

// How a row without a code gave text to an item: its text opens the item's, closes it, or names
// its chapter.
enum class RuoloFonte : unsigned char { testa, coda, capitolo };

// A row without a code whose text an item took, by its place among the rows read (`ordine`).
struct FonteTesto {
    std::size_t ordine = 0;
    RuoloFonte ruolo = RuoloFonte::testa;
    bool operator==(const FonteTesto&) const = default;
};

// One row's fields as the mapping reads them, before its price is read: an item of its own, or
// a piece of one in the multi-row structures.
struct RigaLetta {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    std::optional<std::string> capitolo;
    std::optional<std::string> introduzione;
    CellaFoglio prezzo;  // empty when the column is not within the row
    CellaFoglio mdo;     // empty when not mapped or not within the row
    // The row's one text when it holds nothing else (a title, often over merged cells).
    std::optional<std::string> titolo;
    // Its place among the rows read, across sheets, from 0; and the rows without a code whose
    // texts the assembly gave it so far.
    std::size_t ordine = 0;
    std::vector<FonteTesto> fonti{};
    // The sheet makes a text of the row stand out (`RigaFoglio::evidenziata`), and its title is
    // told by that alone.
    bool evidenziata = false;
    bool titolo_da_stile = false;
    // Without a code, it goes on with the text of the coded row above it: a piece of that text
    // or a note on it, as the list is judged (foglio/righe_in_voci.h).
    bool segue_sopra = false;
};

// Whether the row carries a price: a number, or a text that is not blank.
bool ha_prezzo(const RigaLetta& r);

// Whether a text is a price written in words, as the lists print it under the figure's row:
// "euro (otto/28)", "Euro (duecentotrentaquattro/50)", "euro (quattrocentosettanta)", "euro
// (zero)", "Euro duecentotrentaquattro/50", in any case.
bool prezzo_in_lettere(std::string_view text);

// The amount a price in words says, or none when the text is no price in words.
std::optional<double> valore_in_lettere(std::string_view text);

// Whether a price text, without its blanks and currency signs, ends in `mark` followed by one or
// two digits ("8.28" for ".", "8,5" for ","): a decimal mark the list may use.
bool segno_decimale_finale(std::string_view text, char mark);

// Whether a price cell is a text whose last one or two digits follow the decimal mark the mapping
// does not use ("8.28" read with the decimal comma): a price likely a hundred times off.
bool prezzo_dubbio(const CellaFoglio& prezzo, std::string_view decimal);

// The row's fields by the mapping.
RigaLetta leggi_riga(const ColumnMapping& mapping, const RigaFoglio& row);

// The share of `prezzo`, in per cent, that a labour amount is, to the hundredth of a percent the
// shares are printed with; an amount on no price is no share (0).
double quota_mdo_da_importo(double importo, double prezzo);

// The item of a read row: its price and labour share read and its errors found.
VoceImportata voce_da_riga_letta(const ColumnMapping& mapping, RigaLetta r);

// The mapping of the developer's CSV import: a header line, then code, description, unit,
// price and labour share, with decimal comma.
ColumnMapping mapping_dev_import_csv();

// The trimmed text of `column` when it is mapped, within the row and not blank; none otherwise.
std::optional<std::string> testo_cella_opzionale(const RigaFoglio& row,
                                                 std::optional<std::size_t> column);

// A price written as text: blanks, "$", "%", no-break spaces and "€" dropped; with decimal
// comma the dots go and the comma becomes the point, otherwise the commas go; then a decimal
// number with an optional exponent. Failure: "prezzo non numerico: 'TEXT'" with the text as
// given, also for a value that is not finite or exceeds 10^15 in absolute value.
[[nodiscard]] std::expected<double, std::string> parse_prezzo(std::string_view text,
                                                              std::string_view decimal);

// The item of one row read on its own, or none when the row has neither code nor description.
std::optional<VoceImportata> parse_riga_prezzario(const ColumnMapping& mapping,
                                                  const RigaFoglio& row);

// The items of the rows after the header rows, valid or not, in order, assembled by the
// mapping's structure, less the rows that are no item (`PiedeElenco`); `prezzi_dubbi`, when given,
// receives the number of items whose price is doubtful (`prezzo_dubbio`).
std::vector<VoceImportata> voci_da_righe(const std::vector<RigaFoglio>& rows,
                                         const ColumnMapping& mapping,
                                         std::size_t* prezzi_dubbi = nullptr);

// The valid items of the file, in file order; a failure of `read_foglio` as it is.
Result<std::vector<VoceImportata>> read_voci_importabili(const std::filesystem::path& path,
                                                         const ColumnMapping& mapping);
