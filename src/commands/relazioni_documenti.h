// The documents of a technical report.
//
// Owns: the command `export_relazione_docx`.
// Guarantees: the `Db` lock is held from the first query until the file is written; an unknown
// report or any failure writes nothing; no report document is entered in the register of issued
// documents.
#pragma once

#include "ipc/command.h"

// Takes `relazioneId` and `outPath`, writes the plain Word document and answers null.
Result<JsonOut> cmd_export_relazione_docx(CommandContext& ctx);
