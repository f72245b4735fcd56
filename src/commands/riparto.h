// Condominium cost sharing: the units, the expenses to share (riparti), their exception rows and
// the shares.
//
// Owns: `UnitaInput`, `RipartoInput`, the JSON forms of `CondominioUnita`, `Riparto`,
// `RigaRiparto`, `QuotaRiparto` and `CalcoloRiparto`, and the commands `list_unita`,
// `create_unita`, `update_unita`, `delete_unita`, `list_riparti`, `create_riparto`,
// `update_riparto`, `delete_riparto`, `righe_riparto`, `set_riga_riparto` and `calcola_riparto`.
// Guarantees: (1) a row of `riparto_unita` exists only for an exception: a unit that pays without
// exclusive use has none; (2) a stored criterion is always one of the four names (the input's
// text goes through `parse_criterio`); (3) figures are stored as received, without range checks;
// updates and deletes of an unknown id succeed and change nothing; (4) a project, riparto or unit
// that does not exist is refused by the foreign keys (the Db error) and nothing is written;
// (5) a new unit or riparto takes a version-4 UUID and comes last in its project's list.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "db/records_vari.h"
#include "ipc/command.h"
#include "riparto/riparto.h"

// The argument `input` of `update_unita`: a missing key takes "" or 0; a key of the wrong type,
// a null number included, is refused.
struct UnitaInput {
    std::string nome;
    std::string proprietario;
    double millesimi = 0.0;
    double millesimi_uso = 0.0;
    double altezza = 0.0;
};

// The argument `input` of `update_riparto`: as `UnitaInput`; `computoId` may also be null.
struct RipartoInput {
    std::string titolo;
    std::string criterio;
    std::optional<std::string> computo_id;
    double spesa = 0.0;
    std::string delibera;
    std::string note;
};

Result<UnitaInput> decode_unita_input(const Json& object);
Result<RipartoInput> decode_riparto_input(const Json& object);

// {"id","projectId","nome","proprietario","millesimi","millesimiUso","altezza","posizione"}.
void append_json(std::string& out, const CondominioUnita& unita);
// {"id","projectId","titolo","criterio","computoId","spesa","delibera","note","posizione"}.
void append_json(std::string& out, const Riparto& riparto);
// {"unitaId","serve","usoEsclusivo"}.
void append_json(std::string& out, const RigaRiparto& riga);
// {"unitaId","nome","proprietario","base","importo","arrotondata"}.
void append_json(std::string& out, const QuotaRiparto& quota);
// {"id","titolo","criterio","criterioChiave","norma","spesa","quote","totale",
//  "centesimiDistribuiti","sommaMillesimi","escluse","avvisi"}.
void append_json(std::string& out, const CalcoloRiparto& calcolo);

Result<JsonOut> cmd_list_unita(CommandContext& ctx);
Result<JsonOut> cmd_create_unita(CommandContext& ctx);
Result<JsonOut> cmd_update_unita(CommandContext& ctx);
// Its exception rows in every riparto go with it.
Result<JsonOut> cmd_delete_unita(CommandContext& ctx);
Result<JsonOut> cmd_list_riparti(CommandContext& ctx);
Result<JsonOut> cmd_create_riparto(CommandContext& ctx);
Result<JsonOut> cmd_update_riparto(CommandContext& ctx);
// Its exception rows go with it; the units stay.
Result<JsonOut> cmd_delete_riparto(CommandContext& ctx);
Result<JsonOut> cmd_righe_riparto(CommandContext& ctx);
// Pays without exclusive use removes the unit's row; anything else inserts or updates it (an
// updated row keeps its id).
Result<JsonOut> cmd_set_riga_riparto(CommandContext& ctx);
Result<JsonOut> cmd_calcola_riparto(CommandContext& ctx);
