// The statement of the fairness of the expenses for a tax deduction: who certifies, where the
// prices come from, the account of the deduction and its instalments, the declaration, the
// technician's note, what the statement does not say; written as DOCX and as PDF/A.
//
// Owns: `build_congruita_testo`, `export_congruita_docx` and `export_congruita_pdf`.
// Guarantees: (1) seven sections, eight with a note that is not blank; (2) texts in the
// project's document language, the register kind always the Italian "Asseverazione della
// congruità delle spese"; (3) missing data never fails the statement: a missing name is the
// 44-underscore blank; (4) a failure before the file is written writes and registers nothing;
// (5) runs on the caller's locked connection.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "pdf/sezioni.h"

// NotFound "progetto <id>" for an unknown project; the summary's errors unchanged.
Result<std::vector<SezioneTesto>> build_congruita_testo(sqlite3* conn, std::string_view project_id);

Status export_congruita_docx(sqlite3* conn, std::string_view project_id,
                             const std::filesystem::path& out_path);
Status export_congruita_pdf(sqlite3* conn, std::string_view project_id,
                            const std::filesystem::path& out_path);
