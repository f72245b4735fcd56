/*
 * Keeps the records of the price lists and their links to projects: listing, creating, editing,
 * extending, deleting and assigning them. The commands read and check the form of their arguments
 * first, then take the `Db` lock and hold it to the end, so a check on an id and the write that
 * relies on it see the same data. Creating a list or editing its data answers with the record read
 * back from the database, not with the arguments.
 */
#include "commands/prezzari_liste.h"

#include <vector>

#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/prezzari_store.h"
#include "db/readers.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/campi.h"
#include "ipc/regole_campi.h"
#include "text/citazione.h"
#include "text/iso_date.h"
#include "text/white_space.h"

namespace {

// A trimmed text, none when absent or blank.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view t = trim_white_space(*text);
    if (t.empty()) return std::nullopt;
    // Copied out, because `t` is only a view of the caller's text. "  abc " gives "abc", and "   "
    // has already given none.
    return std::string(t);
}

}  // namespace

void append_json(std::string& out, const Prezzario& p) {
    JsonObjectWriter w(out);
    w.text("id", p.id)
        .text("nome", p.nome)
        .opt_text("fonte", p.fonte)
        .opt_integer("anno", p.anno)
        .opt_text("regione", p.regione)
        .text("valuta", p.valuta)
        .flag("editable", p.editable)
        .opt_text("listinoId", p.listino_id)
        .opt_text("edizione", p.edizione)
        .opt_text("validoFino", p.valido_fino)
        .opt_text("prorogaAtto", p.proroga_atto)
        .text("createdAt", p.created_at)
        .integer("vociCount", p.voci_count);
}

// Checks the types and the year's range only; the rule for the name is applied afterwards by
// `arg_prezzario_meta`.
Result<PrezzarioMeta> decode_prezzario_meta(const Json& o) {
    PrezzarioMeta m;
    m.nome = TRY(field_text(o, "nome"));
    m.fonte = TRY(field_opt_text(o, "fonte"));
    m.anno = TRY(field_opt_i64(o, "anno", intervallo_di(Campo::PrezzarioAnno)));
    m.regione = TRY(field_opt_text(o, "regione"));
    return m;
}

// Works in three steps: a numeric year is checked and its accepted value written back into
// `ctx.args`, the record is decoded from there, and the name is replaced by the form its check
// returns. The arguments may therefore differ after this call.
Result<PrezzarioMeta> arg_prezzario_meta(CommandContext& ctx) {
    // A year written as a number is judged first: 2026.5 is refused as the field refuses it,
    // not as a wrong type; any other type is the decoder's to refuse.
    if (auto it = ctx.args.find("meta"); it != ctx.args.end() && it->is_object())
        if (auto a = it->find("anno"); a != it->end() && a->is_number())
            *a = *TRY(controlla_anno(&*a));
    PrezzarioMeta meta = TRY(arg_record<PrezzarioMeta>(ctx, "meta", decode_prezzario_meta));
    meta.nome = TRY(controlla_nome_prezzario(meta.nome));
    return meta;
}

// Overwrites both columns at each call: an absent or blank value clears what was stored, so a
// caller changing only the day must pass the act again. It takes the lock itself, after the day
// has been checked.
Status store_proroga_prezzario(Db& db, const std::string& id,
                               const std::optional<std::string>& valido_fino,
                               const std::optional<std::string>& atto) {
    const std::optional<std::string> day =
        TRY(controlla_campo(Campo::PrezzarioValidoFino, trimmed_or_none(valido_fino)));
    const std::optional<std::string> act = trimmed_or_none(atto);
    DbLock lock(db);
    db::Statement update = TRY(db::Statement::prepare(
        lock.conn(), "UPDATE prezzari SET valido_fino=?2, proroga_atto=?3 WHERE id=?1"));
    update.bind(1, id).bind(2, day).bind(3, act);
    TRY(update.run());
    // SQLite counts the rows matched by the WHERE, even when the new values equal the old, so zero
    // means that no list has this id. The count belongs to the connection's latest write and must
    // be read before another one, under the same lock.
    if (sqlite3_changes(lock.conn()) == 0) return fail(AppError::not_found("prezzario", id));
    return {};
}

Result<JsonOut> cmd_list_prezzari(CommandContext& ctx) {
    DbLock lock(expect_db(ctx.app));
    // `created_at` is sorted as text, which follows time for the year-first, fixed-width form that
    // `cmd_create_libreria` writes.
    const std::string sql = std::string(db::PREZZARIO_SELECT) + " ORDER BY created_at DESC";
    return reply_array(TRY(collect_prezzari(lock.conn(), sql, {})));
}

Result<JsonOut> cmd_update_prezzario_meta(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const PrezzarioMeta meta = TRY(arg_prezzario_meta(ctx));
    DbLock lock(expect_db(ctx.app));
    TRY(load_prezzario(lock.conn(), id));  // an unknown id is refused before anything is written
    // All four fields are replaced together: one left out of `meta` loses its stored value.
    db::Statement update = TRY(db::Statement::prepare(
        lock.conn(), "UPDATE prezzari SET nome=?2, fonte=?3, anno=?4, regione=?5 WHERE id=?1"));
    update.bind(1, id)
        .bind(2, meta.nome)
        .bind(3, meta.fonte)
        .bind(4, meta.anno)
        .bind(5, meta.regione);
    TRY(update.run());
    // Read again for what `meta` does not carry, such as the item count and the creation time.
    return reply(load_prezzario(lock.conn(), id));
}

Result<JsonOut> cmd_create_libreria(CommandContext& ctx) {
    const std::string nome = TRY(controlla_nome_prezzario(TRY(arg_text(ctx, "nome"))));
    DbLock lock(expect_db(ctx.app));
    const std::string id = db::new_uuid_v4();
    // The time is SQLite's own, in UTC and to the second. `editable` is 1 here, unlike the lists
    // made by the imports, which are read-only.
    db::Statement insert = TRY(db::Statement::prepare(
        lock.conn(),
        "INSERT INTO prezzari (id, nome, fonte, valuta, editable, created_at)\n"
        "         VALUES (?1, ?2, 'Libreria personale', 'EUR', 1, "
        "strftime('%Y-%m-%dT%H:%M:%SZ','now'))"));
    insert.bind(1, id).bind(2, nome);
    TRY(insert.run());
    return reply(load_prezzario(lock.conn(), id));
}

Result<JsonOut> cmd_set_prezzario_proroga(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const auto valido_fino = TRY(arg_opt_text(ctx, "validoFino"));
    const auto atto = TRY(arg_opt_text(ctx, "atto"));
    // Called without a lock, since the function takes its own.
    TRY(store_proroga_prezzario(expect_db(ctx.app), id, valido_fino, atto));
    return json_null();
}

Result<JsonOut> cmd_delete_prezzario(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::delete_prezzario_completo(lock.conn(), id));
    return json_null();
}

Result<JsonOut> cmd_list_project_prezzari(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    // The item count is computed for each list, 0 when it has no items. `ordine` decides the
    // sequence and the name only settles ties. The project's id is not checked, so an unknown one
    // simply matches no rows.
    const std::string sql =
        "SELECT p.*, (SELECT COUNT(*) FROM voci_prezzo v WHERE v.prezzario_id=p.id) AS voci_count\n"
        "         FROM prezzari p JOIN project_prezzari pp ON pp.prezzario_id=p.id\n"
        "         WHERE pp.project_id=?1 ORDER BY pp.ordine, p.nome";
    return reply_array(TRY(collect_prezzari(lock.conn(), sql, {project_id})));
}

Result<JsonOut> cmd_set_project_prezzari(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::vector<std::string> ids = TRY(arg_text_list(ctx, "prezzarioIds"));
    DbLock lock(expect_db(ctx.app));
    // The project and every list are checked before the transaction opens, so one unknown id
    // refuses the whole request with the old links untouched.
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    for (const std::string& id : ids) TRY(db::richiedi_genitore(lock.conn(), db::kPrezzario, id));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    {
        // The new set replaces the old one entirely; an empty `ids` leaves the project without
        // lists. Deletion and inserts share the transaction, so a failure between them never
        // reaches the commit.
        db::Statement clear = TRY(db::Statement::prepare(
            lock.conn(), "DELETE FROM project_prezzari WHERE project_id=?1"));
        clear.bind(1, project_id);
        TRY(clear.run());
        // A list given twice keeps its first place; the later lists keep their own indexes.
        db::Statement insert = TRY(db::Statement::prepare(
            lock.conn(),
            "INSERT OR IGNORE INTO project_prezzari (project_id, prezzario_id, ordine) "
            "VALUES (?1,?2,?3)"));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // For A, B, A, C the second A is ignored and the places stored are 0, 1 and 3. The gap
            // does no harm, as `ordine` is only used for sorting.
            insert.bind(1, project_id).bind(2, ids[i]).bind(3, static_cast<std::int64_t>(i));
            TRY(insert.run());
            // SQLite refuses new bindings on a statement that has run until it is reset.
            TRY(insert.reset());
        }
    }
    TRY(tx.commit());
    return json_null();
}
