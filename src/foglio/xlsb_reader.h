// Excel binary workbooks (XLSB) read by a BIFF12 record reader of our own.
//
// Owns: `leggi_xlsb` and `leggi_record_biff12`.
// Guarantees: (1) the package's parts are found as in XLSX, through its relationships; (2) the
// records of a part are read as it inflates, holding at most one record beyond the current
// piece; (3) cells keep their kind as in XLSX (numbers, trimmed texts, "true"/"false", errors);
// (4) as in XLSX, a number carries the decimals its style's format fixes, and a text stands out
// (`RigaFoglio::evidenziata`) when its style is bold or fills the background, or it opens a
// range merged across columns (known from a first reading of the sheet, as they follow its
// cells).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "foglio/cartella.h"
#include "foglio/zip_membri.h"

// As `leggi_xlsx`, for the binary workbook.
Status leggi_xlsb(const FileCartella& file, const FogliDaLeggere& fogli, const LimitiFoglio& limiti,
                  const FoglioConsegnato& consegna);

// Gives each record of the part `name` to `take` with its type and its data. Failures: those
// of `leggi_membro`, a record cut short ("record troncato nella parte 'NAME'"), a record of
// more than 4 MiB ("record troppo grande nella parte 'NAME'").
Status leggi_record_biff12(
    ArchivioZip& archive, std::string_view name,
    const std::function<Status(std::uint32_t type, std::string_view data)>& take);
