// Office Open XML workbooks (XLSX, XLSM) read by a streaming reader of our own.
//
// Owns: `leggi_xlsx` and the shared helpers of the OOXML packages (also used for XLSB):
// `RelazioneOpc`, `leggi_relazioni`, `parte_cartella`, `indice_colonna_riga`.
// Guarantees: (1) the package's parts are found through its relationships, as the format says,
// with the customary names as fallback; (2) the sheet and the shared strings are read as
// streams of XML events (never a tree); (3) cells keep their kind: numbers and dates as stored
// numbers, texts trimmed, booleans "true"/"false", errors as written ("#N/A"), ISO dates as text;
// a number carries the decimals its style's format fixes (`NumeroCella::decimali`), and a formula
// the file holds no value of is a `FormulaSenzaValore`, never an empty cell.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "foglio/cartella.h"
#include "foglio/griglia_foglio.h"
#include "foglio/zip_membri.h"

// Opens the workbook `file` once and reads each sheet of `fogli` in turn (each named exactly, the
// first when absent or unknown), handing it to `consegna` before the next; the shared strings are
// read once, for them all. Failures: `errore_apertura`, `nessun_foglio`, `errore_lettura`, the
// limits, those of `consegna`.
Status leggi_xlsx(const FileCartella& file, const FogliDaLeggere& fogli, const LimitiFoglio& limiti,
                  const FoglioConsegnato& consegna);

// How an OOXML format reads its shared strings and the cells of a sheet.
using LettoreTestiOpc = std::function<Result<TestiCondivisi>(
    ArchivioZip& archive, std::string_view part, const LimitiFoglio& limiti)>;
using LettoreCelleOpc = std::function<Status(ArchivioZip& archive, std::string_view part,
                                             const TestiCondivisi& sst, RaccoltaCelle& raccolta)>;

// A package's shared strings once read, and the bytes their part inflated.
struct TestiOpc {
    TestiCondivisi sst;
    std::uint64_t letti = 0;
};

// The sheet `part` read under `limiti`, its shared strings (`sst_part`, when the package has it)
// first unless `testi` holds them already (read for another sheet of the same archive): the
// budget grows by twice the bytes both inflate, as they inflate. `unita`, once the sheet is read,
// tells the cells that open a merged range (`raccogli_foglio`).
Result<GrigliaFoglio> leggi_foglio_opc(ArchivioZip& archive, const std::string& part,
                                       const std::string& sst_part, std::optional<TestiOpc>& testi,
                                       const LimitiFoglio& limiti,
                                       const LettoreTestiOpc& leggi_testi,
                                       const LettoreCelleOpc& leggi_celle,
                                       const ApreUnione& unita = {});

struct RelazioneOpc {
    std::string id;
    std::string type;    // the relationship type's last segment ("worksheet", "sharedStrings")
    std::string target;  // the part, resolved against the source part's folder
};

// The relationships of the part `source` (from its "_rels/NAME.rels" part; none when that part
// is absent). Failures: those of an XML part.
Result<std::vector<RelazioneOpc>> leggi_relazioni(ArchivioZip& archive, std::string_view source);

// The workbook part: the package's office-document relationship, else `fallback`.
Result<std::string> parte_cartella(ArchivioZip& archive, std::string_view fallback);

// A cell reference ("C4") as 0-based row and column; none when it is not one.
struct PosizioneCella {
    std::uint64_t row = 0;
    std::uint64_t col = 0;
};
std::optional<PosizioneCella> indice_colonna_riga(std::string_view ref);
