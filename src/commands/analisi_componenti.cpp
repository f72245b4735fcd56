/*
 * Keeps the components of price analyses in their table and turns them into a price, either as an
 * answer or as a new bill row. The commands decode their arguments first and take the `DbLock`
 * afterwards, so a malformed request never waits for the database. Under the lock, create and
 * update ask whether the analysis may be edited, then price it with the proposed component in
 * `controlla_componente`, and only then write. `calcola` does the pricing for the two commands
 * that start from an analysis as it is stored.
 */
#include "commands/analisi_componenti.h"

#include "commands/computi_righe.h"
#include "db/analisi_store.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/posto_capitolo.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

// Create and update both answer through this read, so the caller gets the row as the table holds
// it, position included, rather than an echo of its input.
Result<AnalisiComponente> load_componente(sqlite3* conn, std::string_view id) {
    db::Statement stmt =
        TRY(db::Statement::prepare(conn, "SELECT * FROM analisi_componenti WHERE id=?1"));
    return db::query_first(stmt, {id}, db::read_analisi_componente);
}

// The analysis of the component `id`, none when no component has that id.
Result<std::optional<std::string>> analisi_del_componente(sqlite3* conn, std::string_view id) {
    db::Statement stmt =
        TRY(db::Statement::prepare(conn, "SELECT analisi_id FROM analisi_componenti WHERE id=?1"));
    db::Rows rows = TRY(db::bind_one_param(stmt, id));
    std::optional<db::Row> row = TRY(rows.next());
    if (!row) return std::optional<std::string>();
    return std::optional<std::string>(TRY(db::get_text(*row, 0)));
}

// A price list's analysis is read-only down to its components.
Status check_componente_editable(sqlite3* conn, std::string_view id) {
    const std::optional<std::string> analisi_id = TRY(analisi_del_componente(conn, id));
    // An unknown component passes: update then finds that no row changed and refuses, while delete
    // removes nothing and still answers null.
    if (!analisi_id) return {};
    return db::check_analisi_editable(conn, *analisi_id);
}

// Refuses a component whose amount (quantity by price), or the price its analysis would have
// with it in place of the component `sostituito` (added when none has that id), passes the limit
// of a stored number. An unknown analysis is left to the caller.
Status controlla_componente(sqlite3* conn, std::string_view analisi_id, std::string_view sostituito,
                            const ComponenteInput& in) {
    const double importo = in.quantita * in.prezzo_unitario;
    if (oltre_limite(importo))
        return fail(rifiuto_componente_oltre_limite(in.descrizione, importo));
    Result<Analisi> analisi = load_analisi(conn, analisi_id);
    if (!analisi) return {};
    // Amounts that pass one by one can still add up past the limit, and the percentages enter the
    // price too, so the whole analysis is priced again as it would stand after the write.
    std::vector<AnalisiComponente> components = TRY(load_componenti(conn, analisi_id));
    // On an update the stored version must leave the list before the new figures join it, or the
    // component would count twice: a quantity going from 2 to 3 at a price of 10 would weigh 20 +
    // 30 = 50 instead of 30.
    std::erase_if(components, [&](const AnalisiComponente& c) { return c.id == sostituito; });
    AnalisiComponente nuovo;
    nuovo.tipo = in.tipo;
    nuovo.quantita = in.quantita;
    nuovo.prezzo_unitario = in.prezzo_unitario;
    components.push_back(std::move(nuovo));
    const CalcoloAnalisi calcolo =
        compute_analisi(components, analisi->spese_generali_pct, analisi->utile_pct);
    if (oltre_limite(calcolo.prezzo) || oltre_limite(calcolo.costo_diretto))
        return fail(rifiuto_componente_oltre_limite(in.descrizione, calcolo.prezzo));
    return {};
}

// Fills the caller's `analisi` as well as pricing it, so that `cmd_create_riga_from_analisi` has
// the name and unit without a second query. When the load fails, the error is returned before the
// components are read.
Result<CalcoloAnalisi> calcola(sqlite3* conn, std::string_view analisi_id, Analisi& analisi) {
    analisi = TRY(load_analisi(conn, analisi_id));
    const std::vector<AnalisiComponente> components = TRY(load_componenti(conn, analisi_id));
    return compute_analisi(components, analisi.spese_generali_pct, analisi.utile_pct);
}

}  // namespace

void append_json(std::string& out, const AnalisiComponente& c) {
    JsonObjectWriter w(out);
    w.text("id", c.id)
        .text("analisiId", c.analisi_id)
        .text("tipo", c.tipo)
        .text("descrizione", c.descrizione)
        .opt_text("um", c.um)
        .number("quantita", c.quantita)
        .number("prezzoUnitario", c.prezzo_unitario)
        .integer("posizione", c.posizione);
}

void append_json(std::string& out, const CalcoloAnalisi& c) {
    JsonObjectWriter w(out);
    w.number("costoDiretto", c.costo_diretto)
        .number("manodopera", c.manodopera)
        .number("speseGenerali", c.spese_generali)
        .number("utile", c.utile)
        .number("prezzo", c.prezzo)
        .number("incidenzaManodoperaPct", c.incidenza_manodopera_pct);
}

Result<ComponenteInput> decode_componente_input(const Json& o) {
    ComponenteInput in;
    in.tipo = TRY(field_or<std::string>(o, "tipo", "materiale", field_text));
    in.descrizione =
        TRY(controlla_campo(Campo::ComponenteDescrizione, TRY(field_text(o, "descrizione"))));
    in.um = TRY(field_opt_text(o, "um"));
    in.quantita =
        TRY(controlla_campo(Campo::ComponenteQuantita, TRY(field_f64_or(o, "quantita", 0.0))));
    // The price has no field rule of its own here: the limit is applied later, in
    // `controlla_componente`, to the amount and to the whole analysis.
    in.prezzo_unitario = TRY(field_f64_or(o, "prezzoUnitario", 0.0));
    return in;
}

Result<JsonOut> cmd_list_componenti(CommandContext& ctx) {
    const std::string analisi_id = TRY(arg_text(ctx, "analisiId"));
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(load_componenti(lock.conn(), analisi_id)));
}

Result<JsonOut> cmd_create_componente(CommandContext& ctx) {
    const std::string analisi_id = TRY(arg_text(ctx, "analisiId"));
    const ComponenteInput in =
        TRY(arg_record<ComponenteInput>(ctx, "input", decode_componente_input));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kAnalisi, analisi_id));
    // An unknown analysis is left to the foreign key of the INSERT, as the table defines it.
    if (Status editable = db::check_analisi_editable(lock.conn(), analisi_id);
        !editable && editable.error().kind != ErrorKind::NotFound)
        return fail(std::move(editable).error());
    // Nothing is replaced here, so the new component is weighed on top of those already stored.
    TRY(controlla_componente(lock.conn(), analisi_id, "", in));
    const std::string id = db::new_uuid_v4();
    // The position is asked for under the same lock as the INSERT, so no other command working
    // under that lock can take the same place in between.
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "analisi_componenti", "analisi_id", analisi_id));
    db::Statement insert = TRY(db::Statement::prepare(
        lock.conn(),
        "INSERT INTO analisi_componenti (id, analisi_id, tipo, descrizione, um, quantita, "
        "prezzo_unitario, posizione) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    insert.bind(1, id)
        .bind(2, analisi_id)
        .bind(3, in.tipo)
        .bind(4, in.descrizione)
        .bind(5, in.um)
        .bind(6, in.quantita)
        .bind(7, in.prezzo_unitario)
        .bind(8, posizione);
    TRY(insert.run());
    return reply(load_componente(lock.conn(), id));
}

Result<JsonOut> cmd_update_componente(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const ComponenteInput in =
        TRY(arg_record<ComponenteInput>(ctx, "input", decode_componente_input));
    DbLock lock(expect_db(ctx.app));
    TRY(check_componente_editable(lock.conn(), id));
    // The input does not say which analysis the component belongs to, so the stored row does. An
    // unknown id has no analysis to price and goes on to the UPDATE, which matches nothing.
    if (const std::optional<std::string> analisi_id = TRY(analisi_del_componente(lock.conn(), id)))
        TRY(controlla_componente(lock.conn(), *analisi_id, id, in));
    db::Statement update = TRY(db::Statement::prepare(
        lock.conn(),
        "UPDATE analisi_componenti SET tipo=?2, descrizione=?3, um=?4, quantita=?5, "
        "prezzo_unitario=?6 WHERE id=?1"));
    update.bind(1, id)
        .bind(2, in.tipo)
        .bind(3, in.descrizione)
        .bind(4, in.um)
        .bind(5, in.quantita)
        .bind(6, in.prezzo_unitario);
    TRY(update.run());
    // SQLite counts the rows an UPDATE matches, even when the new values equal the old ones.
    // Saving a component unchanged therefore counts 1, and 0 can only mean that no row has this
    // id.
    if (sqlite3_changes(lock.conn()) == 0) return fail(AppError::not_found("componente", id));
    return reply(load_componente(lock.conn(), id));
}

Result<JsonOut> cmd_delete_componente(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(check_componente_editable(lock.conn(), id));
    TRY(db::execute(lock.conn(), "DELETE FROM analisi_componenti WHERE id=?1", {id}));
    return json_null();
}

Status controlla_percentuali_analisi(sqlite3* conn, std::string_view analisi_id,
                                     std::string_view nome, double spese_generali_pct,
                                     double utile_pct) {
    const std::vector<AnalisiComponente> components = TRY(load_componenti(conn, analisi_id));
    // The proposed percentages are weighed against the stored components, the counterpart of
    // `controlla_componente`, which weighs a proposed component against the stored percentages.
    // `cmd_update_analisi` calls this ahead of its UPDATE.
    const double prezzo = compute_analisi(components, spese_generali_pct, utile_pct).prezzo;
    if (oltre_limite(prezzo)) return fail(rifiuto_analisi_oltre_limite(nome, prezzo));
    return {};
}

Result<JsonOut> cmd_calcola_analisi(CommandContext& ctx) {
    const std::string analisi_id = TRY(arg_text(ctx, "analisiId"));
    DbLock lock(expect_db(ctx.app));
    Analisi analisi;
    return reply(calcola(lock.conn(), analisi_id, analisi));
}

Result<JsonOut> cmd_create_riga_from_analisi(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::string analisi_id = TRY(arg_text(ctx, "analisiId"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kComputo, computo_id));
    Analisi analisi;
    const CalcoloAnalisi calcolo = TRY(calcola(lock.conn(), analisi_id, analisi));
    // An analysis stored before its figures were bounded may price beyond any stored number.
    if (oltre_limite(calcolo.prezzo))
        return fail(rifiuto_analisi_oltre_limite(analisi.nome, calcolo.prezzo));
    const std::string id = db::new_uuid_v4();
    // The row has no chapter: it joins the rows without one.
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    const std::int64_t posizione = TRY(posto_per_nuova_riga(lock.conn(), computo_id, ""));
    // The code is a literal NULL and the quantity a literal 0, so seven parameters fill nine
    // columns; a new column must keep the numbers here and in the binds in step. The price and the
    // labour share are copied as plain numbers, so a later change to the analysis leaves this row
    // as it is.
    db::Statement insert = TRY(db::Statement::prepare(
        lock.conn(),
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
        "prezzo_unitario, incidenza_mdo, posizione) VALUES (?1, ?2, NULL, ?3, ?4, 0, ?5, ?6, ?7)"));
    insert.bind(1, id)
        .bind(2, computo_id)
        .bind(3, analisi.nome)
        .bind(4, analisi.um)
        .bind(5, calcolo.prezzo)
        .bind(6, calcolo.incidenza_manodopera_pct)
        .bind(7, posizione);
    TRY(insert.run());
    TRY(tx.commit());
    return reply_riga_computo(load_riga_computo(lock.conn(), id));
}
