// The documents of the maintenance plan and of the building's file.
//
// Owns: the commands `export_piano_manutenzione_docx`, `export_piano_manutenzione_pdf`,
// `export_fascicolo_opera_docx` and `export_fascicolo_opera_pdf`.
// Guarantees: the `Db` lock is held from the first query until the file is written (and
// registered); an unknown project or any failure writes and registers nothing. Only the
// building's file is entered in the register of issued documents.
#pragma once

#include "ipc/command.h"

// Each takes `projectId` and `outPath`, writes its document and answers null; the plan's two
// read the introduction's pictures from the image store.
Result<JsonOut> cmd_export_piano_manutenzione_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_piano_manutenzione_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_fascicolo_opera_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_fascicolo_opera_pdf(CommandContext& ctx);
