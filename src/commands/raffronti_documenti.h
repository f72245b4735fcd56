// Printing the comparison of two bills.
//
// Owns: the commands `export_raffronti_pdf` and `export_raffronti_docx`.
// Guarantees: (1) the two ids and the target path are read, the path through the shared check,
// before the `Db` lock is taken; (2) the lock is held until the file is written; (3) neither
// document is registered.
#pragma once

#include "ipc/command.h"

// {computoA, computoB, outPath} → null; the comparison as PDF/A / as Word.
Result<JsonOut> cmd_export_raffronti_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_raffronti_docx(CommandContext& ctx);
