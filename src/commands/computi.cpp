#include "commands/computi.h"

#include <vector>

#include "commands/computi_righe.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/documento.h"
#include "export/guardia_emessi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"
#include "ipc/rifiuti.h"

Result<ComputoInput> decode_computo_input(const Json& o) {
    ComputoInput in;
    in.titolo = TRY(controlla_campo(Campo::ComputoTitolo, TRY(field_text(o, "titolo"))));
    in.fase = TRY(field_opt_text(o, "fase"));
    in.contratto = TRY(field_opt_bool(o, "contratto"));
    return in;
}

void append_json(std::string& out, const Computo& c) {
    JsonObjectWriter w(out);
    w.text("id", c.id)
        .text("projectId", c.project_id)
        .text("titolo", c.titolo)
        .opt_text("fase", c.fase)
        .integer("posizione", c.posizione)
        .flag("nelQe", c.nel_qe)
        .flag("aCorpo", c.a_corpo)
        .flag("semplificata", c.semplificata)
        .opt_text("varianteDi", c.computo_variato_id)
        .flag("contratto", c.contratto);
}

Result<JsonOut> cmd_list_computi(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<Computo> computi;
    {
        DbLock lock(expect_db(ctx.app));
        computi = TRY(db::query_all(
            lock.conn(), "SELECT * FROM computi WHERE project_id=?1 ORDER BY posizione, titolo",
            {project_id}, db::read_computo));
    }
    return reply_array(computi);
}

// With "primo", the bill a project starts with: made only when the project has none, so that two
// views opening the project at once do not make two; otherwise its first bill comes back.
Result<JsonOut> cmd_create_computo(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const ComputoInput in = TRY(arg_record<ComputoInput>(ctx, "input", decode_computo_input));
    const bool primo = TRY(arg_opt_bool(ctx, "primo")).value_or(false);
    Computo computo;
    {
        DbLock lock(expect_db(ctx.app));
        TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
        if (primo) {
            const std::vector<Computo> esistenti = TRY(db::query_all(
                lock.conn(),
                "SELECT * FROM computi WHERE project_id=?1 ORDER BY posizione, titolo LIMIT 1",
                {project_id}, db::read_computo));
            if (!esistenti.empty()) return reply_record(esistenti.front());
        }
        const std::string id = db::new_uuid_v4();
        const std::int64_t posizione =
            TRY(next_posizione(lock.conn(), "computi", "project_id", project_id));
        db::Statement insert = TRY(
            db::Statement::prepare(lock.conn(),
                                   "INSERT INTO computi (id, project_id, titolo, fase, posizione) "
                                   "VALUES (?1,?2,?3,?4,?5)"));
        insert.bind(1, id)
            .bind(2, project_id)
            .bind(3, in.titolo)
            .bind(4, in.fase)
            .bind(5, posizione);
        TRY(insert.run());
        computo = TRY(load_computo(lock.conn(), id));
    }
    return reply_record(computo);
}

Result<JsonOut> cmd_update_computo(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const ComputoInput in = TRY(arg_record<ComputoInput>(ctx, "input", decode_computo_input));
    DbLock lock(expect_db(ctx.app));
    // A bill that holds statements stays in the contract: they cover it.
    if (in.contratto && !*in.contratto) {
        const std::vector<std::string> con_sal = TRY(db::query_all(
            lock.conn(),
            "SELECT c.titolo FROM computi c WHERE c.id=?1 AND c.contratto <> 0 AND (EXISTS "
            "(SELECT 1 FROM sal s WHERE s.computo_id = c.id) OR EXISTS (SELECT 1 FROM sal s "
            "JOIN sal_righe r ON r.sal_id = s.id JOIN righe_computo rc ON rc.id = r.riga_id "
            "WHERE rc.computo_id = c.id))",
            {id}, [](const db::Row& row) { return db::get_text(row, 0); }));
        if (!con_sal.empty()) return fail(rifiuto_contratto_con_sal(con_sal.front()));
    }
    const int changed = TRY(db::execute(
        lock.conn(),
        "UPDATE computi SET titolo=?2, fase=?3, contratto=COALESCE(?4, contratto) WHERE id=?1",
        {id, in.titolo, in.fase,
         in.contratto ? db::Param(*in.contratto ? 1 : 0) : db::Param(std::nullopt)}));
    if (changed == 0) return fail(AppError::not_found("computo", id));
    return reply(load_computo(lock.conn(), id));
}

Result<JsonOut> cmd_delete_computo(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // Its statements go with it, and the certificates issued on them would stand on nothing.
    TRY(controlla_emessi(lock.conn(), Toccato::Computo, id));
    TRY(db::execute(lock.conn(), "DELETE FROM computi WHERE id=?1", {id}));
    return json_null();
}

namespace {

// The three flags are one operation on three columns; `sql` is one of the code's own texts.
// `colonna`, when given, is a flag that prices the bill's statements (the lump-sum switch): an
// issued certificate keeps it as it printed it.
Result<JsonOut> set_flag(CommandContext& ctx, const char* key, std::string_view sql,
                         std::string_view colonna = {}) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const bool value = TRY(arg_bool(ctx, key));
    DbLock lock(expect_db(ctx.app));
    if (!colonna.empty()) {
        const std::vector<bool> ora = TRY(db::query_all(
            lock.conn(), "SELECT " + std::string(colonna) + " FROM computi WHERE id=?1", {id},
            [](const db::Row& row) { return db::get_flag(row, 0); }));
        if (!ora.empty() && ora.front() != value)
            TRY(controlla_emessi(lock.conn(), Toccato::Computo, id));
    }
    TRY(db::execute(lock.conn(), sql, {id, value ? 1 : 0}));
    return json_null();
}

}  // namespace

Result<JsonOut> cmd_set_computo_nel_qe(CommandContext& ctx) {
    return set_flag(ctx, "nelQe", "UPDATE computi SET nel_qe=?2 WHERE id=?1");
}

Result<JsonOut> cmd_set_computo_a_corpo(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const bool value = TRY(arg_bool(ctx, "aCorpo"));
    DbLock lock(expect_db(ctx.app));
    const std::vector<bool> ora =
        TRY(db::query_all(lock.conn(), "SELECT a_corpo FROM computi WHERE id=?1", {id},
                          [](const db::Row& row) { return db::get_flag(row, 0); }));
    if (ora.empty() || ora.front() == value) return json_null();
    // An issued certificate keeps the kind it printed the bill's rows with.
    TRY(controlla_emessi(lock.conn(), Toccato::Computo, id));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    TRY(db::execute(lock.conn(), "UPDATE computi SET a_corpo=?2 WHERE id=?1", {id, value ? 1 : 0}));
    // The rows statements of the contract took from the bill follow its kind: none of them is
    // issued, or the switch was refused above.
    TRY(db::execute(lock.conn(),
                    "UPDATE sal_righe SET a_corpo=?2 WHERE a_corpo IS NOT NULL AND riga_id IN "
                    "(SELECT id FROM righe_computo WHERE computo_id=?1)",
                    {id, value ? 1 : 0}));
    TRY(tx.commit());
    return json_null();
}

Result<JsonOut> cmd_set_computo_semplificata(CommandContext& ctx) {
    return set_flag(ctx, "semplificata", "UPDATE computi SET semplificata=?2 WHERE id=?1");
}
