#include "commands/prezzari_voci.h"

#include <algorithm>
#include <vector>

#include "app/app.h"
#include "db/db.h"
#include "db/istantanea.h"
#include "db/load.h"
#include "db/ordering.h"
#include "db/ordine_codici.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "foglio/anteprima_import.h"
#include "ipc/args.h"

Result<VoceInput> decode_voce_input(const Json& o) {
    VoceInput in;
    in.codice = TRY(field_opt_text(o, "codice"));
    in.descrizione = TRY(field_text(o, "descrizione"));
    in.um = TRY(field_opt_text(o, "um"));
    in.prezzo = TRY(field_f64_or(o, "prezzo", 0.0));
    in.capitolo = TRY(field_opt_text(o, "capitolo"));
    in.categoria = TRY(field_opt_text(o, "categoria"));
    in.incidenza_mdo = TRY(
        controlla_campo(Campo::VocePrezzoIncidenzaMdo, TRY(field_f64_or(o, "incidenzaMdo", 0.0))));
    return in;
}

void append_json(std::string& out, const VocePrezzo& v) {
    JsonObjectWriter w(out);
    w.text("id", v.id).text("prezzarioId", v.prezzario_id).text("prezzarioNome", v.prezzario_nome);
    campi_voce_json(w, v);
}

Status check_prezzario_editable(sqlite3* conn, std::string_view prezzario_id) {
    db::Statement stmt =
        TRY(db::Statement::prepare(conn, "SELECT editable FROM prezzari WHERE id=?1"));
    db::Rows rows = TRY(db::bind_one_param(stmt, prezzario_id));
    std::optional<db::Row> row = TRY(rows.next());
    if (!row) return fail(AppError::not_found("prezzario", prezzario_id));
    if (TRY(db::get_i64(*row, 0)) == 0)
        return fail(AppError::other(
            "questo prezzario non è modificabile (solo le librerie personali lo sono)"));
    return {};
}

// At most this many items changed since their list was last placed in code order are placed by
// a page that reads it: a few milliseconds under the lock, also when the items' keys fall all
// over the list's index.
constexpr std::int64_t kDaPorreInOrdine = 500;

namespace {

// The first `limit` items of the list in code order, read on `conn`: from the index in code order
// when `in_ordine`, else sorted whole.
Result<std::vector<VocePrezzo>> voci_in_ordine(sqlite3* conn, const std::string& prezzario_id,
                                               std::int64_t limit, bool in_ordine) {
    const std::string collate = " COLLATE " + std::string(db::kCollazioneCodice);
    const std::string sql =
        std::string(db::VOCE_PREZZO_SELECT) +
        " FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id\n" +
        (in_ordine ? std::string("WHERE v.prezzario_id=?1 ORDER BY v.codice_ord LIMIT ?2")
                   // The codes alone are sorted, from the index that holds them, and only the
                   // page's items are read whole: a tenth of the reading of the whole rows.
                   : "WHERE v.rowid IN (SELECT rowid FROM voci_prezzo INDEXED BY "
                     "idx_voci_prezzario_codice WHERE prezzario_id=?1 ORDER BY codice" +
                         collate + " LIMIT ?2) ORDER BY v.codice" + collate);
    db::Statement select = TRY(db::Statement::prepare(conn, sql));
    db::Rows rows = TRY(db::bind_two_params(select, prezzario_id, limit));
    std::vector<VocePrezzo> voci;
    // Room for the whole page at once: growing a vector of thousands of records step by step
    // costs more than reading them, and counting the list first costs a read of all of it.
    voci.reserve(static_cast<std::size_t>(limit));
    TRY(db::collect_rows_into(rows, voci, db::read_voce_prezzo));
    return voci;
}

}  // namespace

Result<JsonOut> cmd_list_voci(CommandContext& ctx) {
    const std::string prezzario_id = TRY(arg_text(ctx, "prezzarioId"));
    const std::optional<std::int64_t> asked = TRY(arg_opt_i64(ctx, "limit"));
    const std::int64_t limit = asked ? std::clamp<std::int64_t>(*asked, 1, 5000) : 1000;
    std::vector<VocePrezzo> voci;
    std::filesystem::path file;
    bool in_ordine = false;
    {
        DbLock lock(expect_db(ctx.app));
        // The index in code order gives the first page at once when every item has its place in
        // it; the few items changed since are placed first.
        if (auto placed = db::riempi_chiavi_codice(lock.conn(), prezzario_id, kDaPorreInOrdine)) {
            const Result<bool> complete = db::chiavi_codice_complete(lock.conn(), prezzario_id);
            in_ordine = complete && *complete;
        }
        if (in_ordine)
            voci = TRY(voci_in_ordine(lock.conn(), prezzario_id, limit, true));
        else
            file = db::file_del_database(lock);
    }
    // A list still being placed (an older file's first minutes) is sorted whole: on a view of the
    // database of its own where the file allows one, so that the sort holds no other command.
    if (!in_ordine) {
        std::optional<db::Istantanea> istantanea = TRY(db::apri_istantanea(file));
        if (istantanea) {
            voci = TRY(voci_in_ordine(istantanea->conn(), prezzario_id, limit, false));
        } else {
            DbLock lock(expect_db(ctx.app));
            voci = TRY(voci_in_ordine(lock.conn(), prezzario_id, limit, false));
        }
    }
    return reply_with([&](std::string& out) {
        // An item's object is a few hundred bytes: growing a reply of thousands of them step by
        // step would copy it over and over.
        out.reserve(voci.size() * 384);
        append_json_array(out, voci);
    });
}

Result<JsonOut> cmd_create_voce(CommandContext& ctx) {
    const std::string prezzario_id = TRY(arg_text(ctx, "prezzarioId"));
    const VoceInput in = TRY(arg_record<VoceInput>(ctx, "input", decode_voce_input));
    DbLock lock(expect_db(ctx.app));
    TRY(check_prezzario_editable(lock.conn(), prezzario_id));
    const std::string id = db::new_uuid_v4();
    db::Statement insert = TRY(db::Statement::prepare(
        lock.conn(),
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, prezzo, capitolo, "
        "categoria, incidenza_mdo)\n"
        "         VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
    insert.bind(1, id)
        .bind(2, prezzario_id)
        .bind(3, in.codice)
        .bind(4, in.descrizione)
        .bind(5, in.um)
        .bind(6, in.prezzo)
        .bind(7, in.capitolo)
        .bind(8, in.categoria)
        .bind(9, in.incidenza_mdo);
    TRY(insert.run());
    return reply(load_voce_prezzo(lock.conn(), id));
}

Result<JsonOut> cmd_update_voce(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const VoceInput in = TRY(arg_record<VoceInput>(ctx, "input", decode_voce_input));
    DbLock lock(expect_db(ctx.app));
    std::string prezzario_id;
    {
        db::Statement find = TRY(db::Statement::prepare(
            lock.conn(), "SELECT prezzario_id FROM voci_prezzo WHERE id=?1"));
        db::Rows rows = TRY(db::bind_one_param(find, id));
        std::optional<db::Row> row = TRY(rows.next());
        if (!row) return fail(AppError::not_found("voce", id));
        prezzario_id = TRY(db::get_text(*row, 0));
    }
    TRY(check_prezzario_editable(lock.conn(), prezzario_id));
    db::Statement update = TRY(db::Statement::prepare(
        lock.conn(),
        "UPDATE voci_prezzo SET codice=?2, descrizione=?3, um=?4, prezzo=?5, capitolo=?6, "
        "categoria=?7, incidenza_mdo=?8 WHERE id=?1"));
    update.bind(1, id)
        .bind(2, in.codice)
        .bind(3, in.descrizione)
        .bind(4, in.um)
        .bind(5, in.prezzo)
        .bind(6, in.capitolo)
        .bind(7, in.categoria)
        .bind(8, in.incidenza_mdo);
    TRY(update.run());
    return reply(load_voce_prezzo(lock.conn(), id));
}

Result<JsonOut> cmd_delete_voce(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    db::Statement remove =
        TRY(db::Statement::prepare(lock.conn(), "DELETE FROM voci_prezzo WHERE id=?1"));
    remove.bind(1, id);
    TRY(remove.run());
    return json_null();
}
