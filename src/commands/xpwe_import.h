// Commands that bring an XPWE file into the program: its preview, a new bill of a project, a new
// price list with its analyses.
//
// Owns: `import_xpwe_preview`, `import_xpwe_commit`, `import_xpwe_prezzario_commit`, the JSON
// forms of their answers (`AnteprimaXpwe`, `EsitoImportXpwe`, `EsitoImportPrezzarioXpwe`).
// Guarantees: (1) every path goes through the shared check before anything is read; (2) a file
// of 1 MiB or more sends "xpwe-avanzamento" events {path, fase, fatto, totale} while it is read
// ("lettura") and, for the imports, written ("scrittura"); (3) the preview never touches the
// database.
#pragma once

#include <string>

#include "ipc/command.h"
#include "xpwe/import_computo.h"
#include "xpwe/import_prezzario.h"

// {"computoId", "titolo", "righe", "misure", "importo", "avvisi"}, in this order.
void serialize_esito_import_xpwe(std::string& out, const EsitoImportXpwe& esito);

// The preview's summary of a document: {"titolo", "oggetto", "comune", "committente",
// "sorgente", "tipoDocumento", "nRighe", "nMisure", "nAnalisi", "nComponenti", "importo",
// "capitoli", "campione", "avvisi"}; the sample is the first 30 items, whole. `importo` is the
// amount the import stores (`totale_computo_xpwe`), 0 for a file read as a price list.
Json anteprima_xpwe(const XpweDocumento& doc, double importo);

// `path`, `elenco` (optional, false): the file's `AnteprimaXpwe`, read as a bill (refused as
// `totale_computo_xpwe` refuses it) or, with `elenco`, as a price list the way its price-list
// import reads it. Takes no `Db` lock.
Result<JsonOut> cmd_import_xpwe_preview(CommandContext& ctx);

// `projectId`, `path`, `titolo` (optional): stores the file as a new bill of the project and
// answers its `EsitoImportXpwe`.
Result<JsonOut> cmd_import_xpwe_commit(CommandContext& ctx);

// `path`, `meta` (`PrezzarioMeta`): stores the file's items as a new price list with their
// analyses; answers {"prezzario", "voci", "analisi", "avvisi"}.
Result<JsonOut> cmd_import_xpwe_prezzario_commit(CommandContext& ctx);
