// The Word and PDF/A documents of a certificate.
//
// Owns: the commands `export_certificato_docx` and `export_certificato_pdf`.
// Guarantees: `outPath` passes the shared path check before anything is read; the `Db` lock is
// held from the load to the written file; nothing is recorded in the register of issued
// documents.
#pragma once

#include "ipc/command.h"

// {id, outPath} → null.
Result<JsonOut> cmd_export_certificato_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_certificato_pdf(CommandContext& ctx);
