// The rows of a price list's sheet read as items, by a column mapping.
//
// Owns: `ColumnMapping`, `testo_cella_opzionale`, `parse_prezzo`, `parse_riga_prezzario`,
// `voci_da_righe`, `read_voci_importabili`.
// Guarantees: (1) a row's problems never fail the reading: they become items with `valid`
// false and their `error` ("prezzo mancante", "descrizione mancante", the price's failure
// text, or "incidenza manodopera fuori da 0–100: '<cell>'" for a labour share read as a number
// below 0 or above 100); (2) a number read from the file that is not finite or exceeds 10^15 in
// absolute value is never a price: it is refused like an unreadable text, and such a labour share
// is 0; (3) prices are taken as written, never rounded.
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
};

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

// The item of one row, or none when the row has neither code nor description.
std::optional<VoceImportata> parse_riga_prezzario(const ColumnMapping& mapping,
                                                  const RigaFoglio& row);

// The items of the rows after the header rows, valid or not, in order.
std::vector<VoceImportata> voci_da_righe(const std::vector<RigaFoglio>& rows,
                                         const ColumnMapping& mapping);

// The valid items of the file, in file order; a failure of `read_foglio` as it is.
Result<std::vector<VoceImportata>> read_voci_importabili(const std::filesystem::path& path,
                                                         const ColumnMapping& mapping);
