// The outline of the safety and coordination plan: the ten minimum contents a) to l), with the
// ones the archive knows already filled and the others left as chapters to write, between an
// opening and a closing note; written as DOCX and as PDF/A.
//
// Owns: `build_psc_sections`, `export_psc_docx` and `export_psc_pdf`.
// Guarantees: (1) always twelve sections: the opening text, the items a) to l) (no j, no k)
// and the closing text, the first and last without heading; (2) texts in the project's document
// language, the register kind always the Italian "Piano di sicurezza e coordinamento (traccia)";
// (3) a failure before the file is written writes and registers nothing; (4) runs on the
// caller's locked connection.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "pdf/sezioni.h"

// The twelve sections of the project's outline. NotFound "progetto <id>" for an unknown project;
// the summary's errors unchanged.
Result<std::vector<SezioneTesto>> build_psc_sections(sqlite3* conn, std::string_view project_id);

Status export_psc_docx(sqlite3* conn, std::string_view project_id,
                       const std::filesystem::path& out_path);
Status export_psc_pdf(sqlite3* conn, std::string_view project_id,
                      const std::filesystem::path& out_path);
