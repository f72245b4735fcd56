// The register of issued documents as the page sees it.
//
// Owns: the commands `list_documenti_emessi` and `verifica_documento`, and the JSON forms of
// `DocumentoEmesso` and `EsitoVerifica`.
// Guarantees: (1) only the given project's rows take part; (2) a verification reads the register
// under the `Db` lock and the file after releasing it, so a large file never holds up the
// database; (3) a file that cannot be read fails the command, never answers "sconosciuto".
#pragma once

#include <string>

#include "db/records_vari.h"
#include "export/registro_emessi.h"
#include "ipc/command.h"

void append_json(std::string& out, const DocumentoEmesso& d);
void append_json(std::string& out, const EsitoVerifica& e);

// `projectId`: the project's issued documents, newest first ([] for none or an unknown project).
Result<JsonOut> cmd_list_documenti_emessi(CommandContext& ctx);
// `projectId`, `path`: {"esito", "tipo", "nomeFile", "emessoIl", "sha256"}.
Result<JsonOut> cmd_verifica_documento(CommandContext& ctx);
