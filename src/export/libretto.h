// The measurements book of a bill: every row with the measurement lines its quantity comes from,
// as a Word document (entered in the register of issued documents) and as a workbook.
//
// Owns: `build_libretto_docx`, `export_libretto_docx`, `build_libretto_xlsx`,
// `export_libretto_xlsx`, `write_libretto_pdf` and `export_libretto_pdf`.
// Guarantees: (1) a row's amount is `calc_importo` of its quantity and price in both documents,
// and the book's total is the sum of those amounts, so the two agree to the cent; (2) the file
// is written whole by `write_output_file` (the PDF by the PDF/A pass), or the target is left as
// it was; (3) the Word and PDF books are registered, after their file is written, on the
// caller's locked connection; (4) nothing of the PDF body is drawn below 18 mm.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "export/dati_computo.h"

// The register's document type of the Word and PDF books, Italian in every document language.
inline constexpr const char* kTipoLibretto = "Misure del computo di progetto";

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

// Draws the PDF/A book: the header block, per row its heading (first line bold), one line per
// measurement with its factors and partial quantity, the bold "SOMMANO" line, then the
// signatures. Failures: the font error and those of `finish_pdf`.
Status write_libretto_pdf(const DatiLibretto& dati, const std::filesystem::path& out_path);

// Loads the bill `computo_id`, writes its PDF book at `out_path` and registers it under
// `kTipoLibretto`. Failures: the loader's and `write_libretto_pdf`'s, with nothing registered;
// a failed registration leaves the file written and unrecorded.
Status export_libretto_pdf(sqlite3* conn, std::string_view computo_id,
                           const std::filesystem::path& out_path);
