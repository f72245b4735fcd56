// The items of price lists: listing, and adding, changing and deleting items of personal
// libraries.
//
// Owns: the JSON form of `VocePrezzo`, `VoceInput`, `check_prezzario_editable` and the
// commands `list_voci`, `create_voce`, `update_voce`, `delete_voce`.
// Guarantees: (1) only a personal library (`editable` not 0) accepts new and changed items, and
// the check and the write run under one hold of the `Db` lock; (2) the normalised code columns
// are written by the code triggers, never by these commands; (3) `delete_voce` is open to every
// list; (4) no field of an item is trimmed or validated: it is stored as sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "core/json.h"
#include "db/records_prezzari.h"
#include "ipc/command.h"

// The argument "input" of `create_voce` and `update_voce`. "prezzo" and "incidenzaMdo" are 0
// only when absent: null or a text is refused.
struct VoceInput {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double prezzo = 0.0;
    std::optional<std::string> capitolo;
    std::optional<std::string> categoria;
    double incidenza_mdo = 0.0;
};

Result<VoceInput> decode_voce_input(const Json& object);

// {"id","prezzarioId","prezzarioNome","codice","descrizione","um","prezzo","capitolo",
//  "incidenzaMdo","introduzione","tol"}.
void append_json(std::string& out, const VocePrezzo& v);

// Passes for a list whose `editable` is not 0. No such list: NotFound "prezzario <id>"; a
// read-only list: Other "questo prezzario non è modificabile (solo le librerie personali lo
// sono)".
Status check_prezzario_editable(sqlite3* conn, std::string_view prezzario_id);

// At most `limit` items (1000 when absent, clamped to 1..5000), items without a code first,
// then by code byte by byte.
Result<JsonOut> cmd_list_voci(CommandContext& ctx);
Result<JsonOut> cmd_create_voce(CommandContext& ctx);
Result<JsonOut> cmd_update_voce(CommandContext& ctx);
// Answers null, also for an id that no item has.
Result<JsonOut> cmd_delete_voce(CommandContext& ctx);
