// The cost sharing of one expense as a document, "Riparto della spesa fra i condomini", in PDF
// and in Word.
//
// Owns: `DatiRipartoDoc`, `load_riparto_doc`, the two builders and the two exports.
// Guarantees: (1) both documents print exactly `compute_riparto`'s result, computed afresh at
// export time under the caller's hold of the `Db` lock; nothing here shares an amount; (2) texts
// and numbers are in the project's document language, while the article and the riparto's own
// title and resolution are printed as stored; (3) the file is written whole or the target is
// left as it was, and only a written file is recorded, as "Riparto della spesa" with no bill.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "export/dati_computo.h"
#include "pdf/tabella.h"
#include "riparto/riparto.h"

// What the two documents print: the sharing, the riparto's project and resolution, and the
// project's name and header data.
struct DatiRipartoDoc {
    CalcoloRiparto calcolo;
    std::string project_id;
    std::string delibera;
    std::string progetto;  // the project's name
    IntestazioneDocumento intestazione;
};

// Failures: `compute_riparto`'s (an unknown id is the Db error "Query returned no rows"), the
// project's loader's (NotFound "progetto <id>", Db).
Result<DatiRipartoDoc> load_riparto_doc(sqlite3* conn, std::string_view riparto_id);

// The table report of the PDF: the one introductory paragraph as its subtitle, the shares, the
// totals row and the notes.
TabellaReport make_riparto_report(const DatiRipartoDoc& dati);
// The Word document's bytes. Failure (Other): "generazione riparto: " and the packing's cause.
Result<std::string> build_riparto_docx(const DatiRipartoDoc& dati);

// Load, build, write at `out_path` and record. Failures: the loader's, the builder's, the
// renderer's for the PDF, the Io error of the Word file's write; nothing is recorded then.
Status export_riparto_pdf(sqlite3* conn, std::string_view riparto_id,
                          const std::filesystem::path& out_path);
Status export_riparto_docx(sqlite3* conn, std::string_view riparto_id,
                           const std::filesystem::path& out_path);
