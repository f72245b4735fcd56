// The two final bundles of a bill: the annexes to the final account and the documents for the
// tester, each as PDF/A and as DOCX.
//
// Owns: the commands `export_fascicolo_docx`, `export_fascicolo_pdf`,
// `export_fascicolo_collaudo_docx` and `export_fascicolo_collaudo_pdf`.
// Guarantees: (1) the `Db` lock is held from the first read to the registration; (2) the file is
// written whole or the target is left as it was; (3) a written file gets one row in the register
// of issued documents (none when the bill's project cannot be looked up), a failed export none;
// (4) nothing else in the database changes.
#pragma once

#include "ipc/command.h"

// Each takes `computoId` and `outPath` and answers null.
Result<JsonOut> cmd_export_fascicolo_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_fascicolo_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_fascicolo_collaudo_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_fascicolo_collaudo_pdf(CommandContext& ctx);
