// The documents of all the project's bills in the quadro economico: PDF/A, Word and workbook.
//
// Owns: the commands `export_project_pdf`, `export_project_docx` and `export_project_xlsx`.
// Guarantees: every query reads one moment of the database, and the file is written without the
// `Db` lock (`esporta_in_disparte`); an unknown
// project or any failure leaves the target as it was; neither document is registered.
#pragma once

#include "ipc/command.h"

// `projectId`, `outPath`: each writes the project's bills in its format; answers null.
Result<AsyncWork> cmd_export_project_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_project_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_project_xlsx(CommandContext& ctx);
