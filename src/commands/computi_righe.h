// Bill rows: their JSON form, their input record and the commands that list, create and update
// them.
//
// Owns: the one JSON form of a bill row, the reply step of every command that answers with one
// bill row, `RigaInput`, and the commands `list_righe`, `create_riga`, `update_riga`,
// `set_riga_tol`, `set_riga_sic_voce` and `set_riga_quota_rifiuti`.
// Guarantees: (1) a bill row is always answered as stored, with every one of its 17 keys in the
// fixed order; (2) a new row comes last in its bill whatever its chapter, and takes `tol` from
// its linked price-list item in the same statement; (3) while a row has measurement lines its
// quantity is their sum: `update_riga` leaves it alone; (4) the legal checks (Tabella A.1,
// Allegato XV, the waste share) run before the database is touched, and a refusal changes
// nothing; every command changes at most one row in one statement.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "core/json.h"
#include "db/records_progetti.h"
#include "db/sqlite.h"
#include "ipc/command.h"

// Appends the row's JSON object: id, computoId, codice, descrizione, um, qty, prezzoUnitario,
// vocePrezzoId, capitolo, sicurezza, sicVoce, incidenzaMdo, iva, posizione, misureCount, tol,
// quotaRifiuti. Absent values and non-finite numbers are null.
void append_json(std::string& out, const RigaComputo& row);

// Appends the JSON array of `rows`, in order.
void serialize_righe_computo(std::span<const RigaComputo> rows, std::string& out);

// The answer of a row command: the row's JSON object, or the command's error unchanged (the
// dispatcher maps it for the interface).
Result<JsonOut> reply_riga_computo(Result<RigaComputo> result);

// The argument `input` of `create_riga` and `update_riga`. Number keys and `sicurezza` take
// their default only when absent: null is refused, as any other wrong type.
struct RigaInput {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0.0;
    double prezzo_unitario = 0.0;
    std::optional<std::string> voce_prezzo_id;
    std::optional<std::string> capitolo;
    bool sicurezza = false;
    double incidenza_mdo = 0.0;
    double iva = 22.0;
};

Result<RigaInput> decode_riga_input(const Json& object);

// The INSERT of a new row from its input fields: ?1 the id, ?2 the bill, ?3..?12 the fields,
// ?13 the position; `tol` comes from the linked price-list item in the same statement (null
// without one). `sic_voce` and `quota_rifiuti` start empty.
inline constexpr std::string_view kInsertRigaSql =
    "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, prezzo_unitario, "
    "voce_prezzo_id, capitolo, sicurezza, incidenza_mdo, iva, posizione, tol) VALUES "
    "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,(SELECT tol FROM voci_prezzo WHERE id=?8))";

// Binds the parameters of `kInsertRigaSql` on `insert`.
void bind_nuova_riga(db::Statement& insert, std::string_view id, std::string_view computo_id,
                     const RigaInput& in, std::int64_t posizione);

// The rows of `computoId` by position; [] for an unknown bill.
Result<JsonOut> cmd_list_righe(CommandContext& ctx);
// The new row; an unknown bill is the foreign key's Db error, a quantity with more than three
// decimals the field's refusal ("com.numeroDecimali").
Result<JsonOut> cmd_create_riga(CommandContext& ctx);
// The row read back; an unknown id is NotFound "riga <id>". `tol` is taken again from the price
// list only when the linked item changes (unlinking clears it); `posizione`, `sic_voce` and
// `quota_rifiuti` stay. A new quantity (of a row without measurement lines) with more than three
// decimals is the field's refusal; the quantity stored is never refused.
Result<JsonOut> cmd_update_riga(CommandContext& ctx);
// The three classifications; each answers the row read back, NotFound "riga <id>" for an unknown
// id, and clears the value on null or an absent key.
Result<JsonOut> cmd_set_riga_tol(CommandContext& ctx);
Result<JsonOut> cmd_set_riga_sic_voce(CommandContext& ctx);
Result<JsonOut> cmd_set_riga_quota_rifiuti(CommandContext& ctx);
