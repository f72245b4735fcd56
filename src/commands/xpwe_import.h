// Commands that bring an XPWE file into a project.
//
// Owns: `import_xpwe_commit` and the JSON form of its answer, `EsitoImportXpwe`.
#pragma once

#include <string>

#include "ipc/command.h"
#include "xpwe/import_computo.h"

// {"computoId", "titolo", "righe", "misure", "importo", "avvisi"}, in this order.
void serialize_esito_import_xpwe(std::string& out, const EsitoImportXpwe& esito);

// `projectId`, `path`, `titolo` (optional): stores the file as a new bill of the project and
// answers its `EsitoImportXpwe`. A file of 1 MiB or more sends "xpwe-avanzamento" events
// {path, fase, fatto, totale} while it is read and written.
Result<JsonOut> cmd_import_xpwe_commit(CommandContext& ctx);
