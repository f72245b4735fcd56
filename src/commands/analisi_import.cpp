/*
 * Turns a CSV table of price analyses into either a JSON preview or rows linked to a price list.
 * Both commands parse the file in full with `parse_analisi_csv`, so a file that cannot be parsed
 * fails the same way in each. The preview then only formats what was read, while the import looks
 * up the list's name under the lock and hands everything to `link_analisi_voci`.
 */
#include "commands/analisi_import.h"

#include <filesystem>
#include <span>

#include "db/db.h"
#include "db/rows.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

// The most analyses a preview shows.
constexpr std::size_t kVociAnteprima = 20;

// The comma goes before each text but the first, so an empty list gives `[]` and two texts give
// `["a","b"]`.
void append_texts(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        append_json_string(out, texts[i]);
    }
    out += ']';
}

}  // namespace

void append_json(std::string& out, const ComponenteImportato& c) {
    JsonObjectWriter w(out);
    w.text("tipo", c.tipo)
        .opt_text("codice", c.codice)
        .text("descrizione", c.descrizione)
        .opt_text("um", c.um)
        .number("quantita", c.quantita)
        .number("prezzoUnitario", c.prezzo_unitario);
}

void append_json(std::string& out, const AnalisiImportata& a) {
    JsonObjectWriter w(out);
    w.text("codice", a.codice)
        .text("descrizione", a.descrizione)
        .number("speseGeneraliPct", a.spese_generali_pct)
        .number("utilePct", a.utile_pct)
        .number("prezzoDichiarato", a.prezzo_dichiarato)
        .array("componenti", a.componenti);
}

void append_json(std::string& out, const EsitoImportAnalisi& e) {
    out += "{\"analisi\":" + std::to_string(e.analisi) +
           ",\"componenti\":" + std::to_string(e.componenti) +
           ",\"senzaVoce\":" + std::to_string(e.senza_voce) +
           ",\"sostituite\":" + std::to_string(e.sostituite) + ",\"avvisi\":";
    append_texts(out, e.avvisi);
    out += '}';
}

Result<JsonOut> cmd_import_analisi_preview(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const AnalisiCsv csv = TRY(parse_analisi_csv(path));
    // A view into `csv`, not a copy, so `csv` must outlive the writing of the reply. The smaller
    // of the two sizes keeps it within the vector: 7 analyses show 7, 50 show 20. The warnings are
    // not cut.
    const std::span<const AnalisiImportata> voci(csv.analisi.data(),
                                                 std::min(csv.analisi.size(), kVociAnteprima));
    return reply_with([&](std::string& out) {
        out += "{\"voci\":";
        append_json_array(out, voci);
        out += ",\"avvisi\":";
        append_texts(out, csv.avvisi);
        out += '}';
    });
}

Result<JsonOut> cmd_import_analisi_prezzario(CommandContext& ctx) {
    const std::string prezzario_id = TRY(arg_text(ctx, "prezzarioId"));
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const AnalisiCsv csv = TRY(parse_analisi_csv(path));
    DbLock lock(expect_db(ctx.app));
    // A missing list is NotFound; a failing lookup stays the database error it is.
    std::string nome;
    {
        // The inner block ends the statement and its rows before the import starts, so this read
        // is no longer open while `link_analisi_voci` writes.
        db::Statement stmt =
            TRY(db::Statement::prepare(lock.conn(), "SELECT nome FROM prezzari WHERE id=?1"));
        db::Rows rows = TRY(db::bind_one_param(stmt, prezzario_id));
        const std::optional<db::Row> row = TRY(rows.next());
        if (!row) return fail(AppError::not_found("prezzario", prezzario_id));
        nome = TRY(db::get_text(*row, 0));
    }
    return reply(link_analisi_voci(lock.conn(), prezzario_id, csv, nome));
}
