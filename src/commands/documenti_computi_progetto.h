// The documents of all the project's bills in the quadro economico: PDF/A, Word and workbook.
//
// Owns: the commands `export_project_pdf`, `export_project_docx` and `export_project_xlsx`.
// Guarantees: the `Db` lock is held from the first query until the file is written; an unknown
// project or any failure leaves the target as it was; neither document is registered.
#pragma once

#include "ipc/command.h"

// `projectId`, `outPath`: each writes the project's bills in its format; answers null.
Result<JsonOut> cmd_export_project_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_project_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_project_xlsx(CommandContext& ctx);
