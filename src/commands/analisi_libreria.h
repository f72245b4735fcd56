// Price analyses: the one library shared by every project, the user's own analyses and those
// that came with price lists, and its search.
//
// Owns: the JSON forms of `Analisi` and `ElencoAnalisi`, `decode_analisi_input` and the commands
// `list_analisi`, `count_analisi`, `elenchi_analisi`, `elimina_analisi_prezzario`,
// `analisi_di_voce`, `copia_analisi`, `create_analisi`, `update_analisi`, `delete_analisi`,
// `search_analisi`.
// Guarantees: (1) a price list's analysis is never changed or deleted one by one: the user
// copies it among their own; (2) a created or copied analysis is always the user's own;
// (3) removing a list's analyses is one transaction with the unlinking of its items.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "db/records_prezzari.h"
#include "ipc/command.h"

// {"id","nome","um","note","speseGeneraliPct","utilePct","createdAt","prezzarioId"}.
void append_json(std::string& out, const Analisi& a);

// One group of analyses: the user's own (no list) or one list's.
struct ElencoAnalisi {
    std::optional<std::string> prezzario_id;
    std::string nome;  // the list's name; "" for the own group and a list whose row is gone
    std::int64_t analisi = 0;
    std::int64_t componenti = 0;
};
// {"prezzarioId","nome","analisi","componenti"}.
void append_json(std::string& out, const ElencoAnalisi& e);

// The argument "input" of `create_analisi` and `update_analisi`: "nome" required; "um" and
// "note" text or null; the two percentages numbers, 0 when absent (null refused).
struct AnalisiInput {
    std::string nome;
    std::optional<std::string> um;
    std::optional<std::string> note;
    double spese_generali_pct = 0.0;
    double utile_pct = 0.0;
};
Result<AnalisiInput> decode_analisi_input(const Json& object);

// Every analysis by name (byte order).
Result<JsonOut> cmd_list_analisi(CommandContext& ctx);
// {"mie","daiListini"}.
Result<JsonOut> cmd_count_analisi(CommandContext& ctx);
// The own group first (0 and 0 when there is none), then the lists' groups by name.
Result<JsonOut> cmd_elenchi_analisi(CommandContext& ctx);
// The number of the list's analyses deleted; its items stay, their links cleared.
Result<JsonOut> cmd_elimina_analisi_prezzario(CommandContext& ctx);
// The analysis of an item, null for an unknown item or one without; a dangling link is
// NotFound "analisi <id>".
Result<JsonOut> cmd_analisi_di_voce(CommandContext& ctx);
Result<JsonOut> cmd_copia_analisi(CommandContext& ctx);
Result<JsonOut> cmd_create_analisi(CommandContext& ctx);
Result<JsonOut> cmd_update_analisi(CommandContext& ctx);
Result<JsonOut> cmd_delete_analisi(CommandContext& ctx);
// "query", "mode", "limit", "ambito", "prezzarioId".
Result<JsonOut> cmd_search_analisi(CommandContext& ctx);
