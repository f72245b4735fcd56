// The day-work lists of a project: lists and items, and their documents.
//
// Owns: the commands `list_liste_economia`, `create_lista_economia`, `update_lista_economia`,
// `delete_lista_economia`, `list_voci_economia`, `create_voce_economia`, `update_voce_economia`,
// `delete_voce_economia`, `export_economia_docx` and `export_economia_pdf`; the JSON of
// `ListaEconomia` and `VoceEconomia`; `VoceEconomiaInput` and its reader; `store_lista_economia`.
// Guarantees: (1) each command that writes holds the `Db` lock for all its statements (the
// documents read one moment of the database without it, `esporta_in_disparte`), so a position read
// and the insert that takes it cannot interleave with another creation; (2) a refused input is
// answered before any database work; (3) update and delete of an unknown id change nothing and
// answer null; (4) positions are never renumbered; (5) titles and dates are stored as sent;
// (6) neither document is registered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/db.h"
#include "db/records_cantiere.h"
#include "ipc/command.h"

// The five fields the page sends for an item; `um` absent or null is no unit.
struct VoceEconomiaInput {
    std::string tipo;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0;
    double prezzo = 0;
};

void append_json(std::string& out, const ListaEconomia& lista);
void append_json(std::string& out, const VoceEconomia& voce);

// Replaces the title and the date (none clears it) of the list `id`; an unknown id changes
// nothing.
Status store_lista_economia(Db& db, std::string_view id, std::string_view titolo,
                            const std::optional<std::string>& data);

// `projectId`: the lists by position, then title. `projectId`, `titolo`: the new list, last.
Result<JsonOut> cmd_list_liste_economia(CommandContext& ctx);
Result<JsonOut> cmd_create_lista_economia(CommandContext& ctx);
// `id`, `titolo`, `data` (optional) / `id`: answer null.
Result<JsonOut> cmd_update_lista_economia(CommandContext& ctx);
Result<JsonOut> cmd_delete_lista_economia(CommandContext& ctx);
// `listaId`: the items by position. `listaId`, `input`: the new item, last.
Result<JsonOut> cmd_list_voci_economia(CommandContext& ctx);
Result<JsonOut> cmd_create_voce_economia(CommandContext& ctx);
// `id`, `input`: replaces the five fields / `id`: answer null.
Result<JsonOut> cmd_update_voce_economia(CommandContext& ctx);
Result<JsonOut> cmd_delete_voce_economia(CommandContext& ctx);
// `listaId`, `outPath`: the list's document; answer null.
Result<AsyncWork> cmd_export_economia_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_economia_pdf(CommandContext& ctx);
