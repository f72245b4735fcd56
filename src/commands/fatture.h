// Invoices of a bill kept in simplified accounting: the register on which the works director
// puts the visto.
//
// Owns: `FatturaInput`, its reader, the JSON form of `Fattura` and the commands `list_fatture`,
// `create_fattura`, `update_fattura`, `delete_fattura`, and the attestation of the visto,
// `export_visto_fatture_docx` and `export_visto_fatture_pdf`.
// Guarantees: (1) a new invoice takes the bill's highest position plus one, 1 for the first,
// and positions are never renumbered; (2) an update stores the nine fields exactly as given,
// after the whole input was read: a refused input changes nothing; (3) a database error is
// answered as such, never replaced by a default; (4) each attestation is read from one moment of
// the database and written whole without the `Db` lock, then recorded in the register of issued
// documents.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "db/records_contabilita.h"
#include "ipc/command.h"

// The nine fields `update_fattura` stores; the two dates may be missing or null.
struct FatturaInput {
    std::string numero;
    std::optional<std::string> data;
    std::string emittente;
    std::string descrizione;
    double imponibile = 0.0;
    double iva = 0.0;
    bool visto = false;
    std::optional<std::string> data_visto;
    std::string note;
};

Result<FatturaInput> decode_fattura_input(const Json& o);

// {"id","computoId","numero","data","emittente","descrizione","imponibile","iva","visto",
// "dataVisto","note","posizione"}.
void append_json(std::string& out, const Fattura& f);

Result<JsonOut> cmd_list_fatture(CommandContext& ctx);
// An unknown bill is refused by the foreign key (the Db error) and nothing is written.
Result<JsonOut> cmd_create_fattura(CommandContext& ctx);
// Both answer null whether or not an invoice had the id.
Result<JsonOut> cmd_update_fattura(CommandContext& ctx);
Result<JsonOut> cmd_delete_fattura(CommandContext& ctx);
// `computoId`, `outPath`: the attestation of the bill's invoices, then its register entry;
// answer null. An unknown bill is NotFound "computo <id>"; nothing is written or recorded.
Result<AsyncWork> cmd_export_visto_fatture_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_visto_fatture_pdf(CommandContext& ctx);
