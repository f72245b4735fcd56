// The reinforcement-bar and volume lists of a project: lists and rows, and their documents.
//
// Owns: the commands `list_ferri_liste`, `create_ferri_lista`, `update_ferri_lista`,
// `delete_ferri_lista`, `list_ferri_voci`, `create_ferro_voce`, `update_ferro_voce`,
// `delete_ferro_voce`, `export_ferri_docx` and `export_ferri_pdf`; the JSON of `FerriLista` and
// `FerroVoce`; the reader of `FerroVoceInput`.
// Guarantees: (1) each command that writes holds the `Db` lock for all its statements (the
// documents read one moment of the database without it, `esporta_in_disparte`), so a position read
// and the insert that takes it cannot interleave with another creation; (2) a refused input is
// answered before any database work; (3) update and delete of an unknown id change nothing and
// answer null; (4) positions are never renumbered; (5) neither document is registered.
#pragma once

#include <string>

#include "db/records_cantiere.h"
#include "ipc/command.h"

void append_json(std::string& out, const FerriLista& lista);
void append_json(std::string& out, const FerroVoce& voce);

// `projectId`: the lists by position, then title. `projectId`, `titolo`: the new list, last.
Result<JsonOut> cmd_list_ferri_liste(CommandContext& ctx);
Result<JsonOut> cmd_create_ferri_lista(CommandContext& ctx);
// `id`, `titolo` / `id`: answer null.
Result<JsonOut> cmd_update_ferri_lista(CommandContext& ctx);
Result<JsonOut> cmd_delete_ferri_lista(CommandContext& ctx);
// `listaId`: the rows by position. `listaId`, `input`: the new row, last.
Result<JsonOut> cmd_list_ferri_voci(CommandContext& ctx);
Result<JsonOut> cmd_create_ferro_voce(CommandContext& ctx);
// `id`, `input`: replaces the seven fields / `id`: answer null.
Result<JsonOut> cmd_update_ferro_voce(CommandContext& ctx);
Result<JsonOut> cmd_delete_ferro_voce(CommandContext& ctx);
// `listaId`, `outPath`: the list's document; answer null.
Result<AsyncWork> cmd_export_ferri_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_ferri_pdf(CommandContext& ctx);
