/*
 * Adds up a project's works by VAT rate and hands the list to the page. The query does the
 * grouping and filtering, the C++ side rounds each sum to cents, and the command writes the pairs
 * straight into JSON text. `sum_importi_per_aliquota` relies on its caller for the lock.
 */
#include "commands/aliquote.h"

#include "app/app.h"
#include "db/db.h"
#include "db/rows.h"
#include "importi/importi.h"
#include "ipc/args.h"

Result<std::vector<ImponibileAliquota>> sum_importi_per_aliquota(sqlite3* conn,
                                                                 std::string_view project_id) {
    // Grouping is on the effective rate, not on the row's own column. With a default of 22, rows
    // of 100 without a rate, 50 at 22 and 30 at 10 give [10, 30] and [22, 150].
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT COALESCE(r.iva, p.iva_default) AS aliquota,\n"
        "                COALESCE(SUM(imp(r.qty, r.prezzo_unitario)), 0) AS imponibile\n"
        "         FROM righe_computo r\n"
        "         JOIN computi  c ON c.id = r.computo_id\n"
        "         JOIN projects p ON p.id = c.project_id\n"
        "         WHERE c.project_id = ?1 AND c.nel_qe = 1\n"
        "         GROUP BY aliquota\n"
        "         HAVING imponibile <> 0\n"
        "         ORDER BY aliquota"));
    db::Rows rows = TRY(db::bind_one_param(stmt, project_id));
    std::vector<ImponibileAliquota> out;
    while (std::optional<db::Row> row = TRY(rows.next())) {
        const double aliquota = TRY(db::get_f64(*row, 0));
        // The sum of amounts already rounded to cents can still carry binary noise
        // (0.1 + 0.2); rounding again gives the amount as it is written on paper.
        const double imponibile = round_importo(TRY(db::get_f64(*row, 1)), 2);
        out.emplace_back(aliquota, imponibile);
    }
    return out;
}

Result<JsonOut> cmd_aliquote_del_progetto(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<ImponibileAliquota> aliquote;
    {
        // The lock covers just the query: the vector owns its numbers, so the text is built after
        // the release.
        DbLock lock(expect_db(ctx.app));
        aliquote = TRY(sum_importi_per_aliquota(lock.conn(), project_id));
    }
    JsonOut out;
    out.text = "[";
    for (std::size_t i = 0; i < aliquote.size(); ++i) {
        if (i) out.text += ',';
        out.text += '[';
        append_json_number(out.text, aliquote[i].first);
        out.text += ',';
        append_json_number(out.text, aliquote[i].second);
        out.text += ']';
    }
    out.text += ']';
    return out;
}
