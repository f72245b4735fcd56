// The analyses of a price list read from a CSV table: the preview of a file and its import into
// a list.
//
// Owns: the JSON forms of the read analyses and of the import's result, and the commands
// `import_analisi_preview` and `import_analisi_prezzario`.
// Guarantees: (1) the file is read and checked before the `Db` lock is taken, and the preview
// never touches the database; (2) an import is one transaction (see analisi_csv/analisi_csv.h).
#pragma once

#include <string>

#include "analisi_csv/analisi_csv.h"
#include "ipc/command.h"

// {"codice","descrizione","speseGeneraliPct","utilePct","prezzoDichiarato","componenti"}.
void append_json(std::string& out, const AnalisiImportata& a);
// {"tipo","codice","descrizione","um","quantita","prezzoUnitario"}.
void append_json(std::string& out, const ComponenteImportato& c);
// {"analisi","componenti","senzaVoce","sostituite","avvisi"}.
void append_json(std::string& out, const EsitoImportAnalisi& e);

// {"voci": the first 20 analyses of the file, "avvisi": every warning}.
Result<JsonOut> cmd_import_analisi_preview(CommandContext& ctx);
// "prezzarioId", "path"; an unknown list is NotFound "prezzario <id>".
Result<JsonOut> cmd_import_analisi_prezzario(CommandContext& ctx);
