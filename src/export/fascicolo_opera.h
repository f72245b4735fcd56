// The building's file: the skeleton of the file that accompanies the works for their whole life,
// with the project's identifying data in sheet I, sheet II-3 taken from the maintenance plan's
// checks and works, and ruled blanks for everything the archive does not hold.
//
// Owns: `BIANCO_FASCICOLO`, `build_fascicolo_opera_docx`, `sezioni_fascicolo_opera`,
// `export_fascicolo_opera_docx` and `export_fascicolo_opera_pdf`.
// Guarantees: (1) empty or missing data never fails: a project text that is absent prints the
// blank mark, an empty one prints empty; (2) a file written whole is entered in the register of
// issued documents as "Fascicolo dell'opera", without a bill; a failure writes and registers
// nothing; (3) the exports run on the caller's locked connection.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/piano_manutenzione.h"
#include "pdf/sezioni.h"

// Where the document asks for a datum the archive does not hold: 20 underscores.
inline constexpr std::string_view BIANCO_FASCICOLO = "____________________";

// The Word document's bytes, in the header's language. Failure (Other): "generazione fascicolo
// dell'opera: " and the packing's cause.
Result<std::string> build_fascicolo_opera_docx(const PianoManutenzione& piano);

// The PDF's eight sections: sheet I, II-1, II-2, II-3, III-1 to III-3, then the closing text
// under an empty title.
std::vector<SezioneTesto> sezioni_fascicolo_opera(const PianoManutenzione& piano);

// The two exports of the file of `project_id` to `out_path`, each registered on success.
Status export_fascicolo_opera_docx(sqlite3* conn, std::string_view project_id,
                                   const std::filesystem::path& out_path);
Status export_fascicolo_opera_pdf(sqlite3* conn, std::string_view project_id,
                                  const std::filesystem::path& out_path);
