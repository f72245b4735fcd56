// Printing the comparison of two bills.
//
// Owns: the commands `export_raffronti_pdf` and `export_raffronti_docx`.
// Guarantees: (1) the two ids and the target path are read, the path through the shared check,
// before the database is; (2) both bills are read from one moment of the database and the file
// written without the `Db` lock (`esporta_in_disparte`); (3) neither document is registered.
#pragma once

#include "ipc/command.h"

// {computoA, computoB, outPath} → null; the comparison as PDF/A / as Word.
Result<AsyncWork> cmd_export_raffronti_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_raffronti_docx(CommandContext& ctx);
