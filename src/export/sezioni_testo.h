// The last steps shared by the prose documents of a project (the safety-plan outline, the
// statement of fair expenses): the file written whole in Word or PDF/A, then registered.
//
// Owns: `DocumentoSezioni`, `esporta_sezioni_docx` and `esporta_sezioni_pdf`.
// Guarantees: a failure writes and registers nothing; a failed registration never fails the
// export (it is reported on standard error); runs on the caller's locked connection.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/dati_computo.h"
#include "pdf/sezioni.h"

// One prose document of a project, built whole under the caller's lock: the project's data for
// the header and signatures, the translated title and the sections.
struct DocumentoSezioni {
    DatiProgetto progetto;
    std::string titolo;
    std::vector<SezioneTesto> sezioni;
};

// `documento` as a Word file at `out_path`, registered as `tipo`.
Status esporta_sezioni_docx(sqlite3* conn, std::string_view project_id,
                            const std::filesystem::path& out_path,
                            const DocumentoSezioni& documento, std::string_view tipo);

// The same as a PDF/A file.
Status esporta_sezioni_pdf(sqlite3* conn, std::string_view project_id,
                           const std::filesystem::path& out_path, const DocumentoSezioni& documento,
                           std::string_view tipo);
