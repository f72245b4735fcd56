// The measurements book of a bill: every row with the measurement lines its quantity comes from,
// as a Word document (entered in the register of issued documents) and as a workbook.
//
// Owns: `build_libretto_docx`, `export_libretto_docx`, `build_libretto_xlsx` and
// `export_libretto_xlsx`.
// Guarantees: (1) a row's amount is `calc_importo` of its quantity and price in both documents,
// and the book's total is the sum of those amounts, so the two agree to the cent; (2) the file
// is written whole by `write_output_file`, or the target is left as it was; (3) only the Word
// book is registered, after its file is written, on the caller's locked connection.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "export/dati_computo.h"

// The register's document type of the Word book, Italian in every document language.
inline constexpr const char* kTipoLibretto = "Libretto delle misure";

// The Word book's bytes. Failure (Other): "generazione libretto: " and the packing's cause.
Result<std::string> build_libretto_docx(const DatiLibretto& dati);

// Loads the bill `computo_id`, writes its Word book at `out_path` and registers it under
// `kTipoLibretto`. Failures: the loader's, the packing's and the Io error of the writing, with
// nothing registered; a failed registration is only reported on standard error.
Status export_libretto_docx(sqlite3* conn, std::string_view computo_id,
                            const std::filesystem::path& out_path);

// The workbook's bytes: the sheet of the measurement lines and the summary sheet of the rows.
// Failure (Other): "generazione xlsx: " and the writer's message.
Result<std::string> build_libretto_xlsx(const DatiLibretto& dati);

// Loads the bill `computo_id` and writes its workbook at `out_path`; not registered.
Status export_libretto_xlsx(sqlite3* conn, std::string_view computo_id,
                            const std::filesystem::path& out_path);
