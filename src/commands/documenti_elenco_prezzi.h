// The price-list documents of a project.
//
// Owns: the command `export_elenco_prezzi_pdf`.
// Guarantees: the `Db` lock is held from the first query until the file is written; an unknown
// project or any failure leaves the target as it was.
#pragma once

#include "ipc/command.h"

// `projectId`, `outPath`: writes the project's price list as PDF/A; answers null.
Result<JsonOut> cmd_export_elenco_prezzi_pdf(CommandContext& ctx);
