/*
 * Answers a project's quadro economico as JSON and adds, changes and deletes its additional sums.
 * `cmd_quadro_economico` computes the figures under the lock, writes them as one object and, when
 * the project has a tender discount, reopens that text to append the contract's figures. The other
 * commands each write with a single statement, so they open no transaction, and they leave the
 * totals to the next `cmd_quadro_economico`.
 */
#include "commands/computi_qe.h"

#include "commands/sal_stati.h"
#include "conti/ribasso.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/rows.h"
#include "db/uuid.h"
#include "importi/importi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

void append_json(std::string& out, const QeSomma& s) {
    JsonObjectWriter w(out);
    w.text("id", s.id)
        .text("projectId", s.project_id)
        .text("descrizione", s.descrizione)
        .number("importo", s.importo)
        .integer("posizione", s.posizione)
        .opt_number("ivaPct", s.iva_pct);
}

void append_json(std::string& out, const QuadroEconomico& qe) {
    JsonObjectWriter w(out);
    w.number("lavori", qe.lavori)
        .number("sicurezza", qe.sicurezza)
        .number("manodopera", qe.manodopera)
        .number("baseGara", qe.base_gara)
        .array("somme", qe.somme)
        .number("totaleSomme", qe.totale_somme)
        .number("totale", qe.totale);
}

Result<JsonOut> cmd_quadro_economico(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    const QuadroEconomico qe = TRY(compute_quadro_economico(lock.conn(), project_id));
    std::string out;
    append_json(out, qe);
    // After the award (a tender discount): the contract's lines and the sums available with the
    // discount's saving among them; without one the reply is as it always was. An unknown
    // project keeps its empty quadro.
    Result<ContrattoProgetto> contratto = load_contratto_progetto(lock.conn(), project_id);
    // Any error other than NotFound discards the JSON already built, so a failed read is not
    // mistaken for a project without a discount.
    if (!contratto && contratto.error().kind != ErrorKind::NotFound)
        return fail(std::move(contratto).error());
    if (contratto && con_ribasso(contratto->ribasso)) {
        // Removes the closing brace so that another key can follow: `{"lavori":1,"totale":2}`
        // becomes `{"lavori":1,"totale":2,"ribasso":`.
        out.pop_back();
        out += ",\"ribasso\":";
        {
            // The block ends the writer's life, which closes the `ribasso` object; the `pop_back`
            // after it relies on that brace being there.
            JsonObjectWriter w(out);
            // This `totaleSomme` includes the saving, while the outer one does not: sums of 1000
            // and a saving of 150.5 give 1150.5 here and 1000 outside.
            w.number("pct", contratto->ribasso.pct)
                .flag("manodoperaEsclusa", contratto->ribasso.manodopera_esclusa)
                .number("totaleSomme",
                        round_importo(qe.totale_somme + contratto->importi.ribasso, 2));
        }
        out.pop_back();
        out += ",\"contratto\":";
        append_json(out, contratto->importi);
        // `contratto` sits inside `ribasso`, so the first brace closes `ribasso` and the second
        // the whole quadro.
        out += "}}";
    }
    return JsonOut{std::move(out)};
}

Result<JsonOut> cmd_create_qe_somma(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string descrizione =
        TRY(controlla_campo(Campo::QeSommaDescrizione, TRY(arg_text(ctx, "descrizione"))));
    const double importo = TRY(arg_f64(ctx, "importo"));
    const std::optional<double> iva_pct =
        TRY(controlla_campo(Campo::QeSommaIvaPct, TRY(arg_opt_f64(ctx, "ivaPct"))));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    const std::string id = db::new_uuid_v4();
    // The lock, held until the insert has run, keeps two new sums from getting the same position.
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "qe_somme", "project_id", project_id));
    db::Statement insert = TRY(db::Statement::prepare(
        lock.conn(),
        "INSERT INTO qe_somme (id, project_id, descrizione, importo, posizione, iva_pct) VALUES "
        "(?1,?2,?3,?4,?5,?6)"));
    insert.bind(1, id)
        .bind(2, project_id)
        .bind(3, descrizione)
        .bind(4, importo)
        .bind(5, posizione)
        .bind(6, iva_pct);
    TRY(insert.run());
    return reply(load_qe_somma(lock.conn(), id));
}

Result<JsonOut> cmd_update_qe_somma(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::string descrizione =
        TRY(controlla_campo(Campo::QeSommaDescrizione, TRY(arg_text(ctx, "descrizione"))));
    const double importo = TRY(arg_f64(ctx, "importo"));
    DbLock lock(expect_db(ctx.app));
    // For a sum with a VAT rate, the amount written here lasts only until the next computation of
    // the quadro.
    const int changed =
        TRY(db::execute(lock.conn(), "UPDATE qe_somme SET descrizione=?2, importo=?3 WHERE id=?1",
                        {id, descrizione, importo}));
    // SQLite counts a matched row as changed even when its values stay the same, so zero means
    // that the id is unknown.
    if (changed == 0) return fail(AppError::not_found("somma", id));
    return json_null();
}

Result<JsonOut> cmd_delete_qe_somma(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // The remaining sums are not renumbered: deleting the second of positions 1, 2, 3 leaves 1 and
    // 3, which still sort correctly.
    TRY(db::execute(lock.conn(), "DELETE FROM qe_somme WHERE id=?1", {id}));
    return json_null();
}
