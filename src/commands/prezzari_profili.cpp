/*
 * Saves, lists and deletes import profiles, one row each in `import_profiles`. Each command holds
 * the `Db` lock until it returns; saving and deleting read their arguments first, so a refused
 * argument never takes it. A save inserts the row and then answers it as read back by its new id.
 */
#include "commands/prezzari_profili.h"

#include <vector>

#include "db/db.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

void append_json(std::string& out, const ImportProfile& p) {
    JsonObjectWriter w(out);
    w.text("id", p.id)
        .text("nome", p.nome)
        .text("mapping", p.mapping)
        .text("createdAt", p.created_at);
}

Result<JsonOut> cmd_save_import_profile(CommandContext& ctx) {
    const std::string nome =
        TRY(controlla_campo(Campo::ProfiloImportNome, TRY(arg_text(ctx, "nome"))));
    const std::string mapping = TRY(arg_text(ctx, "mapping"));
    DbLock lock(expect_db(ctx.app));
    const std::string id = db::new_uuid_v4();
    // The creation time is written by SQLite itself, in UTC and to the second, so the values bound
    // here do not include it.
    db::Statement insert =
        TRY(db::Statement::prepare(lock.conn(),
                                   "INSERT INTO import_profiles (id, nome, mapping, created_at) "
                                   "VALUES (?1, ?2, ?3, strftime('%Y-%m-%dT%H:%M:%SZ','now'))"));
    insert.bind(1, id).bind(2, nome).bind(3, mapping);
    TRY(insert.run());
    // The reply needs `created_at`, which only the stored row holds.
    db::Statement read =
        TRY(db::Statement::prepare(lock.conn(), "SELECT * FROM import_profiles WHERE id=?1"));
    return reply(db::query_import_profile(read, id));
}

Result<JsonOut> cmd_list_import_profiles(CommandContext& ctx) {
    DbLock lock(expect_db(ctx.app));
    const std::vector<ImportProfile> profiles = TRY(db::query_all(
        lock.conn(), "SELECT * FROM import_profiles ORDER BY nome", {}, db::read_import_profile));
    return reply_array(profiles);
}

Result<JsonOut> cmd_delete_import_profile(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    db::Statement remove =
        TRY(db::Statement::prepare(lock.conn(), "DELETE FROM import_profiles WHERE id=?1"));
    remove.bind(1, id);
    TRY(remove.run());
    return json_null();
}
