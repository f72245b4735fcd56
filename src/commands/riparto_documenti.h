// The two documents of a cost sharing.
//
// Owns: the commands `export_riparto_pdf` and `export_riparto_docx`.
// Guarantees: `ripartoId` and the checked `outPath` are read before anything is touched; the
// `Db` lock is held from the first read until the file is written and recorded; the reply is
// null.
#pragma once

#include "ipc/command.h"

Result<JsonOut> cmd_export_riparto_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_riparto_docx(CommandContext& ctx);
