// The two documents of a cost sharing.
//
// Owns: the commands `export_riparto_pdf` and `export_riparto_docx`.
// Guarantees: `ripartoId` and the checked `outPath` are read before anything is touched; every
// read sees one moment of the database, the file is written without the `Db` lock and recorded
// afterwards (`esporta_in_disparte`); the reply is
// null.
#pragma once

#include "ipc/command.h"

Result<AsyncWork> cmd_export_riparto_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_riparto_docx(CommandContext& ctx);
