// Printing a bill's time schedule.
//
// Owns: the command `export_cronoprogramma_pdf`.
// Guarantees: (1) the schedule is read from one moment of the database and the file written
// without the `Db` lock, its register row added afterwards (`esporta_in_disparte`); (2) a failing
// load or write leaves no file and no register row; (3) a written file whose registration fails is
// still a success.
#pragma once

#include "ipc/command.h"

// {computoId, outPath} → null; the schedule as an A4 landscape PDF/A file, recorded in the
// register of issued documents.
Result<AsyncWork> cmd_export_cronoprogramma_pdf(CommandContext& ctx);
