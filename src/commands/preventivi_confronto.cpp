/*
 * Compares competing offers, either answering the page or writing a PDF. Both commands first check
 * their arguments and the number of offers. The screen path then compares under the `Db` lock and
 * turns the result into JSON with the `append_json` overloads, while the PDF path packs its
 * arguments into a job for `esporta_in_disparte`.
 */
#include "commands/preventivi_confronto.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "commands/esporta_documento.h"
#include "core/json.h"
#include "db/db.h"
#include "export/confronto_pdf.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

// A missing value is written as null and not skipped, so the later ones keep their index: 10.5,
// none, 12.5 gives [10.5,null,12.5].
void append_valori(std::string& out, const std::vector<std::optional<double>>& valori) {
    out += '[';
    for (std::size_t i = 0; i < valori.size(); ++i) {
        if (i > 0) out += ',';
        if (valori[i])
            append_json_number(out, *valori[i]);
        else
            out += "null";
    }
    out += ']';
}

// Tests presence, not value: index 0 is a real answer and comes out as 0.
std::optional<std::int64_t> indice(std::optional<std::size_t> i) {
    if (!i) return std::nullopt;
    return static_cast<std::int64_t>(*i);
}

}  // namespace

void append_json(std::string& out, const RigaConfronto& riga) {
    JsonObjectWriter w(out);
    w.text("codice", riga.codice).text("descrizione", riga.descrizione).text("um", riga.um);
    w.number("qty", riga.qty);
    // Written straight to `out`, to which the writer also appends, so each array brings its own
    // comma and must come after the first key and before `w` ends.
    out += ",\"prezzi\":";
    append_valori(out, riga.prezzi);
    out += ",\"importi\":";
    append_valori(out, riga.importi);
    w.opt_integer("piuBassa", indice(riga.piu_bassa));
}

void append_json(std::string& out, const EsitoOfferta& esito) {
    JsonObjectWriter w(out);
    w.text("nome", esito.nome)
        .number("totale", esito.totale)
        .integer("vociMancanti", static_cast<std::int64_t>(esito.voci_mancanti))
        .number("valoreMancante", esito.valore_mancante)
        .number("totaleRiallineato", esito.totale_riallineato);
}

void append_json(std::string& out, const ConfrontoPreventivi& confronto) {
    JsonObjectWriter w(out);
    w.array("righe", confronto.righe)
        .array("esiti", confronto.esiti)
        .opt_integer("migliore", indice(confronto.migliore))
        .flag("ciSonoBuchi", confronto.ci_sono_buchi);
}

Result<JsonOut> cmd_confronto_preventivi(CommandContext& ctx) {
    const std::vector<std::string> ids = TRY(arg_text_list(ctx, "computoIds"));
    TRY(richiedi_due_offerte(ids.size()));
    DbLock lock(expect_db(ctx.app));
    const ConfrontoPreventivi confronto = TRY(confronta_computi(lock.conn(), ids));
    return reply_record(confronto);
}

Result<AsyncWork> cmd_export_confronto_pdf(CommandContext& ctx) {
    std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<std::string> ids = TRY(arg_text_list(ctx, "computoIds"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    TRY(richiedi_due_offerte(ids.size()));
    // The job may run after this function has returned, so it owns its arguments by move and reads
    // through the `conn` it is handed.
    return esporta_in_disparte(ctx, [project_id = std::move(project_id), ids = std::move(ids),
                                     out_path = std::move(out_path)](sqlite3* conn) {
        return export_confronto_pdf(conn, project_id, ids, out_path);
    });
}
