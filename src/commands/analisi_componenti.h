// The components of a price analysis, its analysed price and the bill row priced by it.
//
// Owns: the JSON forms of `AnalisiComponente` and `CalcoloAnalisi`, `decode_componente_input`
// and the commands `list_componenti`, `create_componente`, `update_componente`,
// `delete_componente`, `calcola_analisi`, `create_riga_from_analisi`.
// Guarantees: (1) a component of a price list's analysis is never changed, added or deleted:
// those analyses are read-only as a whole; (2) the analysed price is always computed afresh
// from the components, nothing of it is stored; (3) a bill row made from an analysis keeps no
// link to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "conti/calcolo_analisi.h"
#include "core/json.h"
#include "db/records_prezzari.h"
#include "ipc/command.h"

// {"id","analisiId","tipo","descrizione","um","quantita","prezzoUnitario","posizione"}.
void append_json(std::string& out, const AnalisiComponente& c);
// {"costoDiretto","manodopera","speseGenerali","utile","prezzo","incidenzaManodoperaPct"}.
void append_json(std::string& out, const CalcoloAnalisi& c);

// The argument "input" of `create_componente` and `update_componente`: "descrizione" required;
// "tipo" text, "materiale" when absent; "um" text or null; the two numbers 0 when absent.
struct ComponenteInput {
    std::string tipo = "materiale";
    std::string descrizione;
    std::optional<std::string> um;
    double quantita = 0.0;
    double prezzo_unitario = 0.0;
};
Result<ComponenteInput> decode_componente_input(const Json& object);

// Refuses percentages that would take the price of analysis `analisi_id` (named `nome`), with
// its components as stored, past the limit of a stored number.
Status controlla_percentuali_analisi(sqlite3* conn, std::string_view analisi_id,
                                     std::string_view nome, double spese_generali_pct,
                                     double utile_pct);

// The components by position; [] for an unknown analysis.
Result<JsonOut> cmd_list_componenti(CommandContext& ctx);
// After the last component; an unknown analysis is the foreign key's Db error.
Result<JsonOut> cmd_create_componente(CommandContext& ctx);
// The position and the analysis stay; an unknown id is NotFound "componente <id>".
Result<JsonOut> cmd_update_componente(CommandContext& ctx);
// Null, also for an id that no component has; the other positions stay.
Result<JsonOut> cmd_delete_componente(CommandContext& ctx);
Result<JsonOut> cmd_calcola_analisi(CommandContext& ctx);
// A row at the end of the bill: no code, the analysis's name and unit, quantity 0, the analysed
// price and its labour share; every other column takes its default.
Result<JsonOut> cmd_create_riga_from_analisi(CommandContext& ctx);
