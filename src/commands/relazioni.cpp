#include "commands/relazioni.h"

#include <vector>

#include "app/app.h"
#include "commands/righe.h"
#include "db/db.h"
#include "db/readers.h"
#include "db/records_json.h"
#include "db/uuid.h"
#include "ipc/args.h"

Result<JsonOut> cmd_list_relazioni(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<Relazione> relazioni;
    {
        DbLock lock(expect_db(ctx.app));
        db::Statement stmt = TRY(db::Statement::prepare(
            lock.conn(), "SELECT * FROM relazioni WHERE project_id=?1 ORDER BY posizione"));
        db::Rows rows = TRY(db::bind_one_param(stmt, project_id));
        while (std::optional<db::Row> row = TRY(rows.next()))
            relazioni.push_back(TRY(db::read_relazione(*row)));
    }
    JsonOut out;
    out.text.clear();
    append_json_array(out.text, relazioni);
    return out;
}

Result<JsonOut> cmd_create_relazione(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string titolo = TRY(arg_text(ctx, "titolo"));
    Relazione relazione;
    {
        DbLock lock(expect_db(ctx.app));
        const std::string id = db::new_uuid_v4();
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
    JsonOut out;
    out.text.clear();
    append_json(out.text, relazione);
    return out;
}
