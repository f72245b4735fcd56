// The documents of a progress statement: the payment certificate, the short statement for
// private works and the summary of the register on the statement, each as PDF/A and as DOCX.
//
// Owns: the commands `export_sal_pdf`, `export_sal_docx`, `export_sal_privato_pdf`,
// `export_sal_privato_docx`, `export_sommario_registro_pdf` and `export_sommario_registro_docx`.
// Guarantees: (1) the `Db` lock is held from loading to registration; (2) the file is written
// whole or the target is left as it was; (3) a written file gets one row in the register of
// issued documents, a failed export none; (4) nothing else in the database changes.
#pragma once

#include "ipc/command.h"

// Each takes `salId` and `outPath` and answers null.
Result<JsonOut> cmd_export_sal_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_sal_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_sal_privato_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_sal_privato_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_sommario_registro_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_sommario_registro_docx(CommandContext& ctx);
