// Printing a bill's time schedule.
//
// Owns: the command `export_cronoprogramma_pdf`.
// Guarantees: (1) the `Db` lock is held from the load of the schedule until the file is written
// and recorded; (2) a failing load or write leaves no file and no register row; (3) a written
// file whose registration fails is still a success.
#pragma once

#include "ipc/command.h"

// {computoId, outPath} → null; the schedule as an A4 landscape PDF/A file, recorded in the
// register of issued documents.
Result<JsonOut> cmd_export_cronoprogramma_pdf(CommandContext& ctx);
