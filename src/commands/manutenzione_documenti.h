// The documents of the maintenance plan and of the building's file.
//
// Owns: the commands `export_piano_manutenzione_docx`, `export_piano_manutenzione_pdf`,
// `export_fascicolo_opera_docx` and `export_fascicolo_opera_pdf`.
// Guarantees: every query reads one moment of the database, the file is written without the
// `Db` lock and registered afterwards (`esporta_in_disparte`); an unknown project or any failure
// writes and registers nothing. Only the building's file is entered in the register of issued
// documents.
#pragma once

#include "ipc/command.h"

// Each takes `projectId` and `outPath`, writes its document and answers null; the plan's two
// read the introduction's pictures from the image store.
Result<AsyncWork> cmd_export_piano_manutenzione_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_piano_manutenzione_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_fascicolo_opera_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_fascicolo_opera_pdf(CommandContext& ctx);
