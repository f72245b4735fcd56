/*
 * Lists, adds and deletes the labelled entries of the table `rubrica_anagrafiche`. A creation
 * decodes its `input` with `decode_rubrica_input`, inserts a row under a new UUID and reads it
 * back. Listing and creation copy the rows out under the lock and build their answer after
 * releasing it.
 */
#include "commands/projects_rubrica.h"

#include <vector>

#include "db/db.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

Result<RubricaInput> decode_rubrica_input(const Json& o) {
    RubricaInput in;
    // The inner `TRY` passes on a label that cannot be read, the outer one a label the field's
    // rule refuses. The other four texts are not put through `controlla_campo`.
    in.label = TRY(controlla_campo(Campo::RubricaEtichetta, TRY(field_text(o, "label"))));
    in.client = TRY(field_opt_text(o, "client"));
    in.ente = TRY(field_opt_text(o, "ente"));
    in.rup = TRY(field_opt_text(o, "rup"));
    in.tecnico = TRY(field_opt_text(o, "tecnico"));
    return in;
}

void append_json(std::string& out, const RubricaAnagrafica& e) {
    JsonObjectWriter w(out);
    w.text("id", e.id)
        .text("label", e.label)
        .opt_text("client", e.client)
        .opt_text("ente", e.ente)
        .opt_text("rup", e.rup)
        .opt_text("tecnico", e.tecnico)
        .text("createdAt", e.created_at);
}

Result<JsonOut> cmd_list_rubrica(CommandContext& ctx) {
    // Declared outside the block so that the entries outlive the lock and the reply is built
    // without holding it.
    std::vector<RubricaAnagrafica> entries;
    {
        DbLock lock(expect_db(ctx.app));
        // Labels can repeat, and entries with the same label come in no promised order, since
        // nothing else is sorted on.
        entries = TRY(db::query_all(lock.conn(), "SELECT * FROM rubrica_anagrafiche ORDER BY label",
                                    {}, db::read_rubrica_anagrafica));
    }
    return reply_array(entries);
}

Result<JsonOut> cmd_create_rubrica(CommandContext& ctx) {
    const RubricaInput in = TRY(arg_record<RubricaInput>(ctx, "input", decode_rubrica_input));
    RubricaAnagrafica entry;
    {
        DbLock lock(expect_db(ctx.app));
        const std::string id = db::new_uuid_v4();
        db::Statement insert = TRY(db::Statement::prepare(
            lock.conn(),
            "INSERT INTO rubrica_anagrafiche (id, label, client, ente, rup, tecnico, created_at) "
            "VALUES (?1,?2,?3,?4,?5,?6,strftime('%Y-%m-%dT%H:%M:%SZ','now'))"));
        insert.bind(1, id)
            .bind(2, in.label)
            .bind(3, in.client)
            .bind(4, in.ente)
            .bind(5, in.rup)
            .bind(6, in.tecnico);
        TRY(insert.run());
        // The creation time is set by the database inside the INSERT, so the complete entry is
        // known only by reading the row back.
        db::Statement read = TRY(
            db::Statement::prepare(lock.conn(), "SELECT * FROM rubrica_anagrafiche WHERE id=?1"));
        entry = TRY(db::query_first(read, {id}, db::read_rubrica_anagrafica));
    }
    return reply_record(entry);
}

Result<JsonOut> cmd_delete_rubrica(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // A DELETE that matches no row is a success in SQL, so deleting the same entry twice succeeds
    // both times.
    db::Statement stmt =
        TRY(db::Statement::prepare(lock.conn(), "DELETE FROM rubrica_anagrafiche WHERE id=?1"));
    stmt.bind(1, id);
    TRY(stmt.run());
    return json_null();
}
