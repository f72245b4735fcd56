// The documents of one bill of quantities: PDF/A, Word and workbook.
//
// Owns: the commands `export_computo_pdf`, `export_computo_docx` and `export_computo_xlsx`.
// Guarantees: the `Db` lock is held from the first query until the file is written; an unknown
// bill or any failure leaves the target as it was; none of these documents is registered.
#pragma once

#include "ipc/command.h"

// `computoId`, `outPath`: each writes the bill in its format; answers null.
Result<JsonOut> cmd_export_computo_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_computo_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_computo_xlsx(CommandContext& ctx);
