/*
 * Keeps a project's diary in `giornale_giorni`, with `GiornaleGiorno` serving both as the stored
 * record and as the input of an update. A day is born with its date alone, and its contents arrive
 * later through the update, which replaces them as a whole. Creation can be repeated: it looks for
 * the date first and answers the day it finds. Arguments are checked before the lock is taken, and
 * the exports hand the project to a writer through `esporta_documento_in_disparte`.
 */
#include "commands/giornale.h"

#include <optional>

#include "commands/esporta_documento.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/uuid.h"
#include "export/giornale.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

Result<GiornaleGiornoInput> decode_giornale_giorno_input(const Json& o) {
    GiornaleGiornoInput in;
    // The same rule is applied to the date in `cmd_create_giornale_giorno`, so a date accepted
    // there is accepted here too. Change both together, or a day could be created that its own
    // update refuses.
    in.data = TRY(controlla_campo(Campo::GiornaleData, TRY(field_text(o, "data"))));
    in.lavorazioni = TRY(field_text(o, "lavorazioni"));
    in.operai = TRY(field_text(o, "operai"));
    // `operai` is text and `operaiN` a number of its own: neither is derived from the other or
    // compared with it.
    in.operai_n = TRY(field_i64(o, "operaiN", intervallo_di(Campo::GiornaleOperaiN)));
    in.attrezzatura = TRY(field_text(o, "attrezzatura"));
    in.provviste = TRY(field_text(o, "provviste"));
    in.meteo = TRY(field_text(o, "meteo"));
    in.idrometriche = TRY(field_text(o, "idrometriche"));
    in.ordini = TRY(field_text(o, "ordini"));
    in.relazioni = TRY(field_text(o, "relazioni"));
    in.verbali = TRY(field_text(o, "verbali"));
    in.contestazioni = TRY(field_text(o, "contestazioni"));
    in.varianti = TRY(field_text(o, "varianti"));
    in.note = TRY(field_text(o, "note"));
    return in;
}

void append_json(std::string& out, const GiornaleGiorno& g) {
    JsonObjectWriter(out)
        .text("id", g.id)
        .text("projectId", g.project_id)
        .text("data", g.data)
        .text("lavorazioni", g.lavorazioni)
        .text("operai", g.operai)
        .integer("operaiN", g.operai_n)
        .text("attrezzatura", g.attrezzatura)
        .text("provviste", g.provviste)
        .text("meteo", g.meteo)
        .text("idrometriche", g.idrometriche)
        .text("ordini", g.ordini)
        .text("relazioni", g.relazioni)
        .text("verbali", g.verbali)
        .text("contestazioni", g.contestazioni)
        .text("varianti", g.varianti)
        .text("note", g.note);
}

Result<JsonOut> cmd_list_giornale(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(load_giornale_giorni(lock.conn(), project_id)));
}

Result<JsonOut> cmd_create_giornale_giorno(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string data = TRY(controlla_campo(Campo::GiornaleData, TRY(arg_text(ctx, "data"))));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    // One day per date: the day already there is answered and nothing is written.
    db::Statement per_data = TRY(db::Statement::prepare(
        lock.conn(), db::with_columns("SELECT {} FROM giornale_giorni WHERE project_id=?1 AND "
                                      "data=?2",
                                      db::GIORNALE_GIORNO_COLUMNS)));
    {
        // The braces end the life of `rows` before the insert, so the lookup's rows do not stay
        // around while the table is written.
        const db::Param params[] = {project_id, data};
        db::Rows rows = TRY(db::bind_params_rows(per_data, params));
        // Of two requests for the same project and date, the first finds no row and goes on to
        // insert; the second returns here with the same id and whatever an update has written in
        // between. The record is read while `row` still exists.
        if (const std::optional<db::Row> row = TRY(rows.next()))
            return reply(db::read_giornale_giorno(*row));
    }
    const std::string id = db::new_uuid_v4();
    // Only four columns are named, so the texts and the workers' number take the defaults of the
    // table. `created_at` is UTC cut to the second, in a form such as 2000-01-31T08:05:09Z: two
    // days created within one second carry the same value, and text order is also time order.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO giornale_giorni (id, project_id, data, created_at) VALUES "
                    "(?1,?2,?3, strftime('%Y-%m-%dT%H:%M:%SZ','now'))",
                    {id, project_id, data}));
    // The new day is read back so that the answer shows those defaults. This statement and the
    // lookup by date both take their columns from `GIORNALE_GIORNO_COLUMNS`, which has to agree
    // with what the row reader expects.
    db::Statement per_id = TRY(db::Statement::prepare(
        lock.conn(), db::with_columns("SELECT {} FROM giornale_giorni WHERE project_id=?1 AND "
                                      "id=?2",
                                      db::GIORNALE_GIORNO_COLUMNS)));
    return reply(db::query_giornale_giorno(per_id, project_id, id));
}

Result<JsonOut> cmd_update_giornale_giorno(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const GiornaleGiornoInput in =
        TRY(arg_record<GiornaleGiornoInput>(ctx, "input", decode_giornale_giorno_input));
    DbLock lock(expect_db(ctx.app));
    // `project_id` and `created_at` are not set, so an edited day stays in its project and keeps
    // its creation time, even when its date changes. The values must follow the numbers:
    // `operai_n` is fifth because it is `?5`. Nearly all the fields are texts, so two of them
    // exchanged would end up in each other's column without an error.
    TRY(db::execute(lock.conn(),
                    "UPDATE giornale_giorni SET data=?2, lavorazioni=?3, operai=?4, operai_n=?5, "
                    "attrezzatura=?6, provviste=?7, meteo=?8, idrometriche=?9, ordini=?10, "
                    "relazioni=?11, verbali=?12, contestazioni=?13, varianti=?14, note=?15 "
                    "WHERE id=?1",
                    {id, in.data, in.lavorazioni, in.operai, in.operai_n, in.attrezzatura,
                     in.provviste, in.meteo, in.idrometriche, in.ordini, in.relazioni, in.verbali,
                     in.contestazioni, in.varianti, in.note}));
    return json_null();
}

Result<JsonOut> cmd_delete_giornale_giorno(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM giornale_giorni WHERE id=?1", {id}));
    return json_null();
}

Result<AsyncWork> cmd_export_giornale_docx(CommandContext& ctx) {
    // The key is the project, not a day: no argument here narrows the diary to a period.
    return esporta_documento_in_disparte(ctx, "projectId", write_giornale_docx);
}

Result<AsyncWork> cmd_export_giornale_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", write_giornale_pdf);
}
