/*
 * Manages the records of price analyses, while their components and their pricing are left to the
 * component commands. An analysis with a null `prezzario_id` is the user's own, one with a value
 * belongs to that price list, and the counts, the groups and the edit checks all turn on this
 * column. Update and delete pass through `check_analisi_editable` before they write. Create, copy
 * and update end by loading the analysis again, so their answers show what was stored.
 */
#include "commands/analisi_libreria.h"

#include <vector>

#include "commands/analisi_componenti.h"
#include "db/analisi_store.h"
#include "db/db.h"
#include "db/load.h"
#include "db/prezzari_store.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/campi.h"
#include "ipc/regole_campi.h"

namespace {

// Columns are read by number, so the order of the SELECT in `cmd_elenchi_analisi` must stay list
// id, name, analyses, components. Only the list id may be null, which marks the user's own group.
Result<ElencoAnalisi> read_elenco(const db::Row& row) {
    ElencoAnalisi e;
    e.prezzario_id = TRY(db::get_opt_text(row, 0));
    e.nome = TRY(db::get_text(row, 1));
    e.analisi = TRY(db::get_i64(row, 2));
    e.componenti = TRY(db::get_i64(row, 3));
    return e;
}

Result<std::int64_t> count(sqlite3* conn, std::string_view sql) {
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    return db::query_int_no_params(stmt);
}

}  // namespace

void append_json(std::string& out, const Analisi& a) {
    JsonObjectWriter w(out);
    w.text("id", a.id)
        .text("nome", a.nome)
        .opt_text("um", a.um)
        .opt_text("note", a.note)
        .number("speseGeneraliPct", a.spese_generali_pct)
        .number("utilePct", a.utile_pct)
        .text("createdAt", a.created_at)
        .opt_text("prezzarioId", a.prezzario_id);
}

void append_json(std::string& out, const ElencoAnalisi& e) {
    JsonObjectWriter w(out);
    w.opt_text("prezzarioId", e.prezzario_id)
        .text("nome", e.nome)
        .integer("analisi", e.analisi)
        .integer("componenti", e.componenti);
}

Result<AnalisiInput> decode_analisi_input(const Json& o) {
    AnalisiInput in;
    in.nome = TRY(controlla_campo(Campo::AnalisiNome, TRY(field_text(o, "nome"))));
    in.um = TRY(field_opt_text(o, "um"));
    in.note = TRY(field_opt_text(o, "note"));
    in.spese_generali_pct = TRY(controlla_campo(Campo::AnalisiSpeseGeneraliPct,
                                                TRY(field_f64_or(o, "speseGeneraliPct", 0.0))));
    in.utile_pct =
        TRY(controlla_campo(Campo::AnalisiUtilePct, TRY(field_f64_or(o, "utilePct", 0.0))));
    return in;
}

Result<JsonOut> cmd_list_analisi(CommandContext& ctx) {
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(
        db::query_all(lock.conn(), "SELECT * FROM analisi ORDER BY nome", {}, db::read_analisi)));
}

Result<JsonOut> cmd_count_analisi(CommandContext& ctx) {
    DbLock lock(expect_db(ctx.app));
    // The two conditions split the table in two, so each analysis is counted once, and both counts
    // run under one lock, so no command can move the figures between them.
    const std::int64_t mie =
        TRY(count(lock.conn(), "SELECT COUNT(*) FROM analisi WHERE prezzario_id IS NULL"));
    const std::int64_t listini =
        TRY(count(lock.conn(), "SELECT COUNT(*) FROM analisi WHERE prezzario_id IS NOT NULL"));
    return reply_with([&](std::string& out) {
        JsonObjectWriter w(out);
        w.integer("mie", mie).integer("daiListini", listini);
    });
}

Result<JsonOut> cmd_elenchi_analisi(CommandContext& ctx) {
    DbLock lock(expect_db(ctx.app));
    // The join repeats an analysis once for each component and keeps one row, with a null `c.id`,
    // for an analysis without any. Two analyses with 3 and 0 components give 4 joined rows: the
    // DISTINCT count gives 2 and `COUNT(c.id)`, which skips nulls, gives 3. The first sort key is
    // 0 for the null group and 1 for the others, so the user's own comes first; the second key is
    // the name. COALESCE covers that group and a list whose row is gone.
    std::vector<ElencoAnalisi> groups = TRY(db::query_all(
        lock.conn(),
        "SELECT a.prezzario_id, COALESCE(p.nome, ''), COUNT(DISTINCT a.id), COUNT(c.id)\n"
        "  FROM analisi a LEFT JOIN analisi_componenti c ON c.analisi_id = a.id\n"
        "  LEFT JOIN prezzari p ON p.id = a.prezzario_id\n"
        "  GROUP BY a.prezzario_id ORDER BY (a.prezzario_id IS NOT NULL), 2",
        {}, read_elenco));
    // The own group always leads, also when the user has no analysis of their own.
    if (groups.empty() || groups.front().prezzario_id)
        groups.insert(groups.begin(), ElencoAnalisi{});
    return reply_array(groups);
}

Result<JsonOut> cmd_elimina_analisi_prezzario(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "prezzarioId"));
    DbLock lock(expect_db(ctx.app));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    TRY(db::delete_analisi_prezzario(lock.conn(), id));
    // The unlinking comes first, so the last statement's count is the analyses deleted (neither
    // the components' cascade nor the index triggers count there).
    const std::int64_t deleted = sqlite3_changes64(lock.conn());
    TRY(tx.commit());
    return reply_with([&](std::string& out) { out += std::to_string(deleted); });
}

// The item's link and the analysis it points to are read under one lock, so no other command can
// remove the analysis between the two queries.
Result<JsonOut> cmd_analisi_di_voce(CommandContext& ctx) {
    const std::string voce_id = TRY(arg_text(ctx, "vocePrezzoId"));
    DbLock lock(expect_db(ctx.app));
    db::Statement stmt =
        TRY(db::Statement::prepare(lock.conn(), "SELECT analisi_id FROM voci_prezzo WHERE id=?1"));
    db::Rows rows = TRY(db::bind_one_param(stmt, voce_id));
    std::optional<db::Row> row = TRY(rows.next());
    if (!row) return json_null();
    const std::optional<std::string> analisi_id = TRY(db::get_opt_text(*row, 0));
    if (!analisi_id) return json_null();
    return reply(load_analisi(lock.conn(), *analisi_id));
}

Result<JsonOut> cmd_copia_analisi(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // There is no check for editability, since a price list's analysis is just what this command
    // has to accept.
    const std::string copy = TRY(db::copy_analisi(lock.conn(), id));
    return reply(load_analisi(lock.conn(), copy));
}

Result<JsonOut> cmd_create_analisi(CommandContext& ctx) {
    const AnalisiInput in = TRY(arg_record<AnalisiInput>(ctx, "input", decode_analisi_input));
    DbLock lock(expect_db(ctx.app));
    const std::string id = db::new_uuid_v4();
    // `prezzario_id` is not among the columns and so takes the table's default. The creation time
    // is UTC in whole seconds. No price limit is checked, because a new analysis has no components
    // yet.
    db::Statement insert = TRY(db::Statement::prepare(
        lock.conn(),
        "INSERT INTO analisi (id, nome, um, note, spese_generali_pct, utile_pct, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, strftime('%Y-%m-%dT%H:%M:%SZ','now'))"));
    insert.bind(1, id)
        .bind(2, in.nome)
        .bind(3, in.um)
        .bind(4, in.note)
        .bind(5, in.spese_generali_pct)
        .bind(6, in.utile_pct);
    TRY(insert.run());
    return reply(load_analisi(lock.conn(), id));
}

Result<JsonOut> cmd_update_analisi(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const AnalisiInput in = TRY(arg_record<AnalisiInput>(ctx, "input", decode_analisi_input));
    DbLock lock(expect_db(ctx.app));
    TRY(db::check_analisi_editable(lock.conn(), id));
    // A change of percentages alone can push the price past the limit. The check has to come
    // before the UPDATE, because no transaction is open here that could take the write back.
    TRY(controlla_percentuali_analisi(lock.conn(), id, in.nome, in.spese_generali_pct,
                                      in.utile_pct));
    db::Statement update = TRY(db::Statement::prepare(
        lock.conn(),
        "UPDATE analisi SET nome=?2, um=?3, note=?4, spese_generali_pct=?5, utile_pct=?6 "
        "WHERE id=?1"));
    update.bind(1, id)
        .bind(2, in.nome)
        .bind(3, in.um)
        .bind(4, in.note)
        .bind(5, in.spese_generali_pct)
        .bind(6, in.utile_pct);
    TRY(update.run());
    // Rows matched are counted even if nothing in them changes, so saving the same values again is
    // not mistaken for an unknown id.
    if (sqlite3_changes(lock.conn()) == 0) return fail(AppError::not_found("analisi", id));
    return reply(load_analisi(lock.conn(), id));
}

Result<JsonOut> cmd_delete_analisi(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::check_analisi_editable(lock.conn(), id));
    // The components go with their analysis through the table's cascade, so they need no statement
    // of their own.
    TRY(db::execute(lock.conn(), "DELETE FROM analisi WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_search_analisi(CommandContext& ctx) {
    const std::string query = TRY(arg_text(ctx, "query"));
    const std::optional<std::string> mode = TRY(arg_opt_text(ctx, "mode"));
    const std::optional<std::int64_t> limit = TRY(arg_opt_i64(ctx, "limit"));
    const std::optional<std::string> ambito = TRY(arg_opt_text(ctx, "ambito"));
    const std::optional<std::string> prezzario_id = TRY(arg_opt_text(ctx, "prezzarioId"));
    DbLock lock(expect_db(ctx.app));
    // Without a mode the search runs as "all", and without an `ambito` it covers "mie", so a
    // caller that wants the analyses of price lists has to ask for them. A missing limit is passed
    // on as missing, for the search to settle.
    return reply_array(
        TRY(db::search_analisi(lock.conn(), query, parse_search_mode(mode.value_or("all")),
                               ambito.value_or("mie"), prezzario_id, limit)));
}
