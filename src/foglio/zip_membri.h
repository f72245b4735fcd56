// The parts of a ZIP-based workbook (XLSX, XLSM, XLSB, ODS), read from the file where it lies.
//
// Owns: `ArchivioZip`, `apri_zip`, `leggi_membro`, `membro_intero`, `percorso_relativo` and the
// decompression limit's error `troppo_decompresso`.
// Guarantees: (1) everything inflated from one archive counts against one budget, 1 GiB by
// default, counted on the bytes actually inflated, never on the sizes the archive declares; the
// read that would pass it fails with "il file decompresso supera il limite di 1 GiB"; (2) a
// part is handed over in pieces as it inflates, so a reader that streams holds no whole part;
// (3) part names are matched without regard to letter case, as the package formats ask; (4) the
// archive reads the file as it needs it (its directory, then each part it is asked for): the
// parts it is not asked for (pictures, other sheets, caches) are never read nor held.
#pragma once

#include <zip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "foglio/cartella.h"

inline constexpr std::uint64_t kLimiteDecompresso = 1ull << 30;

// "il file decompresso supera il limite di 1 GiB"
AppError troppo_decompresso();

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// An archive opened over a file the caller keeps open for as long as the archive is used.
struct ArchivioZip {
    std::unique_ptr<zip_t, ZipCloser> zip;
    std::uint64_t inflated = 0;
    std::uint64_t limit = kLimiteDecompresso;
};

// Opens the ZIP archive that is the file `file` (its first `file.size` bytes). Failures: Io, the
// system's cause of a failure to read it; Other "il file non è un archivio ZIP".
Result<ArchivioZip> apri_zip(const FileCartella& file, std::uint64_t limit = kLimiteDecompresso);

bool ha_membro(const ArchivioZip& archive, std::string_view name);

// Inflates the part `name`, giving its bytes to `take` piece by piece; a failure of `take` ends
// the reading with its error. Failures: Other "manca la parte 'NAME'", "la parte 'NAME' è
// danneggiata", the decompression limit.
Status leggi_membro(ArchivioZip& archive, std::string_view name,
                    const std::function<Status(std::string_view)>& take);

// The whole part `name` (for the small parts: relationships, sheet lists).
Result<std::string> membro_intero(ArchivioZip& archive, std::string_view name);

// The part that `target` names, relative to the folder of the part `from` ("xl/workbook.xml"
// and "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml"; "/xl/x.xml" is absolute; ".."
// climbs a folder).
std::string percorso_relativo(std::string_view from, std::string_view target);
