/*
 * Keeps a project's technical reports: each command reads and checks its arguments, takes the
 * database lock, runs its SQL and answers with JSON. Creation is the only one with several steps,
 * and they share one hold of the lock because the position and the search for an existing report
 * must still be true when the row is inserted. Records are copied out of the database, so the list
 * and the new report are turned into JSON after the lock is released.
 */
#include "commands/relazioni.h"

#include <vector>

#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

void append_json(std::string& out, const Relazione& r) {
    JsonObjectWriter w(out);
    w.text("id", r.id)
        .text("projectId", r.project_id)
        .text("titolo", r.titolo)
        .text("corpo", r.corpo)
        .integer("posizione", r.posizione);
}

Result<JsonOut> cmd_list_relazioni(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<Relazione> relazioni;
    {
        DbLock lock(expect_db(ctx.app));
        relazioni = TRY(db::query_all(
            lock.conn(), "SELECT * FROM relazioni WHERE project_id=?1 ORDER BY posizione",
            {project_id}, db::read_relazione));
    }
    return reply_array(relazioni);
}

// With "primo", the report a project's reports tab starts with: made only when the project has
// none, so that opening the tab twice in quick succession does not make two; otherwise its first
// report comes back.
Result<JsonOut> cmd_create_relazione(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string titolo =
        TRY(controlla_campo(Campo::RelazioneTitolo, TRY(arg_text(ctx, "titolo"))));
    // A missing `primo` counts as false, which means a new report is made whatever the project
    // already has.
    const bool primo = TRY(arg_opt_bool(ctx, "primo")).value_or(false);
    Relazione relazione;
    {
        DbLock lock(expect_db(ctx.app));
        // The parent check precedes the search and the insert, so its error ends the command with
        // nothing written.
        TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
        // The search and the insert are under the same lock: a second quick call waits, then finds
        // the report the first one made. In that case its own `titolo` has been checked but is not
        // used.
        if (primo) {
            const std::vector<Relazione> esistenti = TRY(db::query_all(
                lock.conn(),
                "SELECT * FROM relazioni WHERE project_id=?1 ORDER BY posizione LIMIT 1",
                {project_id}, db::read_relazione));
            if (!esistenti.empty()) return reply_record(esistenti.front());
        }
        const std::string id = db::new_uuid_v4();
        // Taken after the `primo` branch, since a report that already exists keeps its position.
        // With reports at 0, 1 and 4 the new one gets 5.
        const std::int64_t posizione =
            TRY(next_posizione(lock.conn(), "relazioni", "project_id", project_id));
        db::Statement insert = TRY(db::Statement::prepare(
            lock.conn(),
            "INSERT INTO relazioni (id, project_id, titolo, corpo, posizione) "
            "VALUES (?1,?2,?3,'',?4)"));
        insert.bind(1, id).bind(2, project_id).bind(3, titolo).bind(4, posizione);
        TRY(insert.run());
        db::Statement read =
            TRY(db::Statement::prepare(lock.conn(), "SELECT * FROM relazioni WHERE id=?1"));
        relazione = TRY(db::query_relazione(read, id));
    }
    return reply_record(relazione);
}

Result<JsonOut> cmd_update_relazione(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::string titolo =
        TRY(controlla_campo(Campo::RelazioneTitolo, TRY(arg_text(ctx, "titolo"))));
    const std::string corpo = TRY(arg_text(ctx, "corpo"));
    DbLock lock(expect_db(ctx.app));
    const int changed = TRY(db::execute(
        lock.conn(), "UPDATE relazioni SET titolo=?2, corpo=?3 WHERE id=?1", {id, titolo, corpo}));
    // SQLite counts the rows the WHERE matches even when the new values equal the old ones, so
    // saving an unchanged report succeeds and zero means that no row has this id.
    if (changed == 0) return fail(AppError::not_found("relazione", id));
    return json_null();
}

Result<JsonOut> cmd_delete_relazione(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM relazioni WHERE id=?1", {id}));
    return json_null();
}
