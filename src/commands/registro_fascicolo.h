// The two final bundles of a bill: the annexes to the final account and the documents for the
// tester, each as PDF/A and as DOCX.
//
// Owns: the commands `export_fascicolo_docx`, `export_fascicolo_pdf`,
// `export_fascicolo_collaudo_docx` and `export_fascicolo_collaudo_pdf`.
// Guarantees: (1) every read is of one moment of the database and the file is written without the
// `Db` lock, its register row added afterwards (`esporta_in_disparte`); (2) the file is
// written whole or the target is left as it was; (3) a written file gets one row in the register
// of issued documents (none when the bill's project cannot be looked up), a failed export none;
// (4) nothing else in the database changes.
#pragma once

#include "ipc/command.h"

// Each takes `computoId` and `outPath` and answers null.
Result<AsyncWork> cmd_export_fascicolo_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_fascicolo_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_fascicolo_collaudo_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_fascicolo_collaudo_pdf(CommandContext& ctx);
