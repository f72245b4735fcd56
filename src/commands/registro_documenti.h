// The documents of the accounts: the register of a bill up to one progress statement (Word,
// workbook, PDF/A) and the final account of a bill (PDF/A, Word).
//
// Owns: the commands `export_registro_docx`, `export_registro_xlsx`, `export_registro_pdf`,
// `export_conto_finale_pdf` and `export_conto_finale_docx`.
// Guarantees: (1) the register of accounts holds the `Db` lock from loading to registration; the
// final account, which freezes nothing of what it prints, reads one moment of the database and is
// written without the lock, its register row added afterwards (`esporta_in_disparte`); (2) the
// file is written whole or the target is left as it was; (3) a written file gets one row in the
// register of issued documents, a failed export none; (4) nothing else in the database changes.
#pragma once

#include "ipc/command.h"

// Each takes `salId` and `outPath` and answers null.
Result<JsonOut> cmd_export_registro_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_registro_xlsx(CommandContext& ctx);
Result<JsonOut> cmd_export_registro_pdf(CommandContext& ctx);

// Each takes `computoId` and `outPath` and answers null.
Result<AsyncWork> cmd_export_conto_finale_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_conto_finale_docx(CommandContext& ctx);
