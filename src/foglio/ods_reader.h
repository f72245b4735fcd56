// OpenDocument spreadsheets (ODS) read by a streaming reader of our own.
//
// Owns: `leggi_ods`.
// Guarantees: (1) "content.xml" is read once as a stream of XML events; only the cells of the
// first sheet and of the sheet asked for are kept; (2) repeated rows and cells are counted,
// never expanded while reading: a repeated value is kept once with its counts and laid out only
// inside a grid that passed the cell limit; (3) the blanks a text stores as a count ("text:s")
// count against the decompression limit; (4) numbers, percentages and currencies are numbers,
// dates and times their ISO text, booleans "true"/"false", texts trimmed, errors as shown; a
// plain number shown with more decimals than it needs keeps them (as its format fixes them in
// XLSX); (5) as in XLSX, a text stands out (`RigaFoglio::evidenziata`) when its cell style (its
// own, else its row's or its column's default) is bold or fills the background, or the cell
// spans several columns; the named styles ("styles.xml") are read once for the workbook.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "foglio/cartella.h"

// As `leggi_xlsx`: the archive is opened once; "content.xml" (which holds every sheet) is read
// once for all the sheets of `fogli`, each gathered under its own budget and handed over in the
// order asked (a sheet asked twice, or one whose rows would not fit in its budget written down,
// is read once more on its own, each reading counted as the first).
Status leggi_ods(const FileCartella& file, const FogliDaLeggere& fogli, const LimitiFoglio& limiti,
                 const FoglioConsegnato& consegna);
