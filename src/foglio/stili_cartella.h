// What a workbook's cell styles say of how a cell is shown: the decimals its number format fixes,
// and whether it stands out (bold, or a filled background), as a chapter's row is printed.
//
// Owns: `StileCella`, `decimali_formato`, `decimali_formato_incorporato`, `leggi_stili_xlsx`.
// Guarantees: (1) only a format that shows a plain number fixes decimals: a percentage, a date, a
// time, a fraction, a scientific figure or a text format fixes none, so no value is ever read
// other than it is stored; (2) a style the workbook does not define reads as the default one
// (no decimals fixed, not standing out); (3) the styles' part is read as a stream, never held.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "foglio/zip_membri.h"

struct StileCella {
    std::int16_t decimali = -1;  // -1: the format fixes none
    bool evidenziato = false;    // bold, or a background filled
};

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
